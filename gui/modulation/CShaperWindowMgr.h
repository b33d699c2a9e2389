#pragma once
// The "Wave Shapers" window: the page menu, and the selected shaper's parameters with its curve control,
// which repaints at the next timer tick after the shaper built a new curve. The copy/paste bar works on the
// selected shaper.
//
// Owned by the plug-in's editor environment; GUI thread.

#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "gui/modulation/CPagedModulationWindowMgr.h"

class vmWaveShaperControl;

class CShaperWindowMgr : public CPagedModulationWindowMgr<vmWaveShaperMgr>
{
public:
    // A shaper's page of 335 by 220 below the 21-pixel strip of the page menu and the bar.
    static constexpr int kWidth = 335;
    static constexpr int kHeight = 241;
    static constexpr int kPageX = 10;
    static constexpr int kPageY = 31;
    // Where the shaper's layout puts its curve, and the curve's size.
    static constexpr int kCurveX = 115;
    static constexpr int kCurveSize = 201;

    CShaperWindowMgr(CGuiServices* pGuiEnv, vmWaveShaperMgr* pShapers);

    vmWaveShaperControl* GetCurveControl() const { return m_pCurve; }

protected:
    void BuildSelectedPage(CGuiWindow* window) override;
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;

private:
    vmWaveShaperControl* m_pCurve = nullptr; // a child of the window
};
