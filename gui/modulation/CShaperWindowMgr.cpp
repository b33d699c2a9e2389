/*
 * Fills a shaper's page with its controls and its curve view, to which m_pCurve points until the
 * window closes.
 */
#include "gui/modulation/CShaperWindowMgr.h"

#include "gui/modulation/vmWaveShaperControl.h"

CShaperWindowMgr::CShaperWindowMgr(CGuiServices* pGuiEnv, vmWaveShaperMgr* pShapers)
    : CPagedModulationWindowMgr(pGuiEnv, "Wave Shapers", wxSize(kWidth, kHeight), pShapers)
{
}

void CShaperWindowMgr::BuildSelectedPage(CGuiWindow* window)
{
    vmWaveShaper* shaper = GetPages().GetShaper(GetSelectedPage());
    // A page without a shaper keeps just the owner's strip, and m_pCurve stays null.
    if (shaper == nullptr)
        return;
    shaper->CreateControls(window, kPageX, kPageY);
    m_pCurve = AddModuleView(new vmWaveShaperControl(window, wxPoint(kPageX + kCurveX, kPageY),
                                                     wxSize(kCurveSize, kCurveSize), *shaper));
}

void CShaperWindowMgr::OnWindowClose(CGuiWindow* window, bool closedByUser)
{
    CPagedModulationWindowMgr::OnWindowClose(window, closedByUser);
    m_pCurve = nullptr;
}
