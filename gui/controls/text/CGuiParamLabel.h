#pragma once
// A text in a module window: a parameter's name (name labels of layout kinds 10 to 12) or a fixed text (the
// digits of kinds 16 to 20, captions). Drawn transparently over the window's background in palette colour
// 16, which it follows: when that colour changes the label takes it and asks its window to repaint (event
// 100). Labels are built disabled, so they take no mouse or keyboard input of their own; a window that
// enables one hears its left clicks as event 10.
//
// GUI thread only.

#include "gui/controls/CGuiControl.h"
#include "gui/controls/CGuiParamControl.h"
#include "gui/palette/CGuiColorUser.h"

#include <string>

class CGuiParamLabel : public CGuiControl, public CGuiParamControl, public CGuiColorUser
{
public:
    static constexpr int kTextColour = 16;

    // A name label of pParameter (null: no text). colour is replaced by palette colour 16 at once; fontIndex
    // without a font draws no text; alignment: CGuiFont's flags.
    CGuiParamLabel(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position, const wxSize& size,
                   int fontIndex, const wxColour& colour, int alignment);
    // A fixed label; text is Latin-1, as the engine keeps its texts.
    CGuiParamLabel(CGuiWindow* pWindow, const std::string& text, const wxPoint& position, const wxSize& size,
                   int fontIndex, const wxColour& colour, int alignment);

    void SetText(const std::string& text);
    // The parameter's name when it has one, else the fixed text.
    std::string GetShownText() const;
    const wxColour& GetTextColour() const { return m_colour; }
    int GetFontIndex() const { return m_fontIndex; }
    int GetAlignment() const { return m_alignment; }

    virtual void Draw(wxDC& dc);

    void OnColourChanged(int index, const wxColour& colour) override;

protected:
    // Labels show names, not values.
    void OnParameterValueChanged() override {}
    void Redraw() override { Repaint(); }

private:
    CGuiParamLabel(CGuiWindow* pWindow, CParameter* pParameter, const std::string& text, int kind,
                   const wxPoint& position, const wxSize& size, int fontIndex, int alignment);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    std::string m_text;
    int m_fontIndex;
    int m_alignment;
    wxColour m_colour;
};
