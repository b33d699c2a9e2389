#pragma once
// A wave shaper's curve control: the transfer curve the shaper last built, repainted at the editor's next
// timer tick after the rebuild service published a new one (whatever changed the parameters: the window's
// controls, host automation, a program).
//
// GUI thread. The table is read under the rebuild lock (never the program lock, so that no block waits for a
// paint), only for the few hundred points drawn.

#include "gui/controls/CGuiControl.h"
#include "gui/env/CGuiIdleEventListener.h"
#include "gui/palette/CGuiColorUser.h"

class vmWaveShaper;

class vmWaveShaperControl : public CGuiControl, public CGuiColorUser, public CGuiIdleEventListener
{
public:
    static constexpr int kControlId = 4711;

    vmWaveShaperControl(CGuiWindow* pWindow, const wxPoint& position, const wxSize& size,
                        vmWaveShaper& shaper);

    void OnColourChanged(int index, const wxColour& colour) override;
    // Repaints when the shaper's curve changed since the last look.
    void OnIdle() override;

    unsigned GetSeenCurveCount() const { return m_seenCurveCount; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    vmWaveShaper& m_shaper;
    unsigned m_seenCurveCount;
};
