#include "gui/modulation/CWaveLabWindowMgr.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParameter.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"
#include "engine/modulation/wavelab/CWaveLab.h"
#include "gui/controls/CGuiCurveDisplayWithMenu.h"
#include "gui/controls/buttons/CGuiParamButton.h"

CWaveLabWindowMgr::CWaveLabWindowMgr(CGuiEnv* pGuiEnv, CWaveLab* pLab)
    : CModulationWindowMgr(pGuiEnv, "Custom Waves", wxSize(kWidth, kHeight)), m_pLab(pLab)
{
}

int CWaveLabWindowMgr::GetSelectedPage() const
{
    return m_pLab->GetSelectedPage();
}

int CWaveLabWindowMgr::OnEvent(int event, int value, void* sender)
{
    if (event == kEventLeftButton && value == kRandomButtonId)
    {
        m_pLab->Random();
        return 1;
    }
    return CModulationWindowMgr::OnEvent(event, value, sender);
}

bool CWaveLabWindowMgr::RunDataCommand(int command)
{
    return RunModuleDataCommand(*m_pLab, command);
}

void CWaveLabWindowMgr::BuildPage(CGuiWindow* window)
{
    m_pLab->CreateControls(window, 0, 0);
    m_pRandom = new CGuiParamButton(window, nullptr, wxPoint(kRandomX, kRandomY), "ButtonRandom",
                                    kRandomButtonId, this);
    CWaveGeneratorGui* generator = m_pLab->GetGenerator(m_pLab->GetSelectedPage());
    if (generator == nullptr)
        return;
    generator->CreateControls(window, kPageX, kPageY);
    m_pDisplay = AddModuleView(
        new CGuiCurveDisplayWithMenu(window, generator->FindParameter(CWaveGeneratorGui::kWaveId),
                                     wxPoint(kPageX + kDisplayX, kPageY + kDisplayY),
                                     wxSize(kDisplayWidth, kDisplayHeight), generator->GetWaveSet()));
}

void CWaveLabWindowMgr::OnWindowClose(CGuiWindow* window, bool closedByUser)
{
    CModulationWindowMgr::OnWindowClose(window, closedByUser);
    m_pDisplay = nullptr;
    m_pRandom = nullptr;
}
