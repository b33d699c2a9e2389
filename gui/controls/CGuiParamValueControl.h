#pragma once
// What the value gauge and the option menu share: a parameter control drawn entirely by itself (no erase,
// double-buffered paint of Draw), repainted when its palette colours change, showing "learn", the
// controller number or the parameter's display text.
//
// GUI thread (value changes from other threads arrive through CGuiParamControl).

#include "gui/controls/CGuiControl.h"
#include "gui/controls/CGuiParamControl.h"
#include "gui/palette/CGuiColorUser.h"

class CGuiParamValueControl : public CGuiControl, public CGuiParamControl, public CGuiColorUser
{
public:
    static constexpr int kControlId = 4711;

    CGuiParamValueControl(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                          const wxSize& size);

    // The whole look into dc (the paint handler's work; tests and benchmarks draw into bitmaps).
    virtual void Draw(wxDC& dc) = 0;
    // "learn", the controller number, the parameter's display text, or empty without parameter.
    wxString GetText() const;
    // Where the text is centred: the control less its bottom row (and less what else the control draws
    // beside its text).
    virtual wxRect GetTextArea() const;

    void OnColourChanged(int index, const wxColour& colour) override;

protected:
    void Redraw() override;

private:
    void OnPaint(wxPaintEvent& event);
};
