#pragma once
// A small display of a curve (an LFO's or an oscillator's wave, a shaper's transfer curve) that is also the
// option menu of the parameter choosing it: clicks and the menu are the option menu's; it draws the frame,
// a cross grid and the curve instead of bar and text. The editor's timer polls the provider's change counter
// and repaints only when the curve changed. It shows no MIDI states.
//
// GUI thread; the provider computes the curve under the engine's program lock.

#include "gui/controls/CGuiParamOptionMenu.h"

#include <vector>

class CCurveProvider;

class CGuiCurveDisplayWithMenu : public CGuiParamOptionMenu
{
public:
    static constexpr int kFrameColour = 4;
    static constexpr int kOutlineColour = 16;
    static constexpr int kCurveColour = 7;

    CGuiCurveDisplayWithMenu(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                             const wxSize& size, CCurveProvider* pProvider);

    void OnIdle() override;
    void Draw(wxDC& dc) override;
    // y of a curve value in -1..+1: +1 two pixels below the top, -1 three above the bottom.
    int ValueToY(float value) const;
    // Repaints since construction that fetched the curve (the provider is asked only when painting).
    int GetCurveFetchCount() const { return m_fetchCount; }

private:
    CCurveProvider* m_pProvider;
    long long m_seenChangeCount = -1;
    // One buffer for the control's life: two floats per pixel column.
    std::vector<float> m_points;
    int m_fetchCount = 0;
};
