/*
 * Fills a sequencer's page with the controls of the sequencer and of its data, and adds the step
 * editor, to which m_pSteps points until the window closes.
 */
#include "gui/modulation/CSequencerWindowMgr.h"

#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "gui/modulation/vmMonoSeqSimpleControl.h"

CSequencerWindowMgr::CSequencerWindowMgr(CGuiServices* pGuiEnv, vmMonoSequencerMgr* pSequencers)
    : CPagedModulationWindowMgr(pGuiEnv, "Sequencers", wxSize(kWidth, kHeight), pSequencers)
{
}

void CSequencerWindowMgr::BuildSelectedPage(CGuiWindow* window)
{
    vmMonoSequencer* sequencer = GetPages().GetSequencer(GetSelectedPage());
    // Without a sequencer or its data the page shows just the owner's strip and m_pSteps stays
    // null.
    if (sequencer == nullptr || sequencer->GetData() == nullptr)
        return;
    sequencer->CreateControls(window, kPageX, kPageY);
    sequencer->GetData()->CreateControls(window, kPageX, kPageY);
    m_pSteps = AddModuleView(new vmMonoSeqSimpleControl(
        window, wxPoint(kPageX + kStepsX, kPageY), wxSize(kStepsWidth, kStepsHeight), *sequencer->GetData()));
}

void CSequencerWindowMgr::OnWindowClose(CGuiWindow* window, bool closedByUser)
{
    CPagedModulationWindowMgr::OnWindowClose(window, closedByUser);
    m_pSteps = nullptr;
}
