/*
 * Fills the wave lab's window for the selected page: the Random button, then the generator's own
 * controls, then the wave display. The base class selects the page and handles the events not
 * taken here. The two child pointers are set while building and cleared on closing.
 */
#include "gui/modulation/CWaveLabWindowMgr.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParameter.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"
#include "gui/controls/CGuiCurveDisplayWithMenu.h"
#include "gui/controls/buttons/CGuiParamButton.h"

CWaveLabWindowMgr::CWaveLabWindowMgr(CGuiServices* pGuiEnv, CWaveLab* pLab)
    : CPagedModulationWindowMgr(pGuiEnv, "Custom Waves", wxSize(kWidth, kHeight), pLab)
{
}

int CWaveLabWindowMgr::OnEvent(int event, int value, void* sender)
{
    if (event == kEventLeftButton && value == kRandomButtonId)
    {
        GetPages().Random();
        return 1;
    }
    return CPagedModulationWindowMgr::OnEvent(event, value, sender);
}

void CWaveLabWindowMgr::BuildSelectedPage(CGuiWindow* window)
{
    // Created before the generator is looked up, so the button is there even for a page without
    // one.
    m_pRandom = new CGuiParamButton(window, nullptr, wxPoint(kRandomX, kRandomY), "ButtonRandom",
                                    kRandomButtonId, this);
    CWaveGeneratorGui* generator = GetPages().GetGenerator(GetSelectedPage());
    if (generator == nullptr)
        return;
    generator->CreateControls(window, kPageX, kPageY);
    // The display's place is relative to the page: x is 10 + 110 = 120, y is 30 + 0 = 30.
    m_pDisplay = AddModuleView(
        new CGuiCurveDisplayWithMenu(window, generator->FindParameter(CWaveGeneratorGui::kWaveId),
                                     wxPoint(kPageX + kDisplayX, kPageY + kDisplayY),
                                     wxSize(kDisplayWidth, kDisplayHeight), generator->GetWaveSet()));
}

void CWaveLabWindowMgr::OnWindowClose(CGuiWindow* window, bool closedByUser)
{
    CPagedModulationWindowMgr::OnWindowClose(window, closedByUser);
    m_pDisplay = nullptr;
    m_pRandom = nullptr;
}
