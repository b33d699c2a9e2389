#include "gui/modulation/CShaperWindowMgr.h"

#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "gui/modulation/vmWaveShaperControl.h"

CShaperWindowMgr::CShaperWindowMgr(CGuiEnv* pGuiEnv, vmWaveShaperMgr* pShapers)
    : CModulationWindowMgr(pGuiEnv, "Wave Shapers", wxSize(kWidth, kHeight)), m_pShapers(pShapers)
{
}

int CShaperWindowMgr::GetSelectedPage() const
{
    return m_pShapers->GetSelectedPage();
}

bool CShaperWindowMgr::RunDataCommand(int command)
{
    return RunModuleDataCommand(*m_pShapers, command);
}

void CShaperWindowMgr::BuildPage(CGuiWindow* window)
{
    m_pShapers->CreateControls(window, 0, 0);
    vmWaveShaper* shaper = m_pShapers->GetShaper(m_pShapers->GetSelectedPage());
    if (shaper == nullptr)
        return;
    shaper->CreateControls(window, kPageX, kPageY);
    m_pCurve = AddModuleView(new vmWaveShaperControl(window, wxPoint(kPageX + kCurveX, kPageY),
                                                     wxSize(kCurveSize, kCurveSize), *shaper));
}

void CShaperWindowMgr::OnWindowClose(CGuiWindow* window, bool closedByUser)
{
    CModulationWindowMgr::OnWindowClose(window, closedByUser);
    m_pCurve = nullptr;
}
