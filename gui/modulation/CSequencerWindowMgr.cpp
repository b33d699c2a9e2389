#include "gui/modulation/CSequencerWindowMgr.h"

#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "gui/modulation/vmMonoSeqSimpleControl.h"

CSequencerWindowMgr::CSequencerWindowMgr(CGuiEnv* pGuiEnv, vmMonoSequencerMgr* pSequencers)
    : CModulationWindowMgr(pGuiEnv, "Sequencers", wxSize(kWidth, kHeight)), m_pSequencers(pSequencers)
{
}

int CSequencerWindowMgr::GetSelectedPage() const
{
    return m_pSequencers->GetSelectedPage();
}

bool CSequencerWindowMgr::RunDataCommand(int command)
{
    return RunModuleDataCommand(*m_pSequencers, command);
}

void CSequencerWindowMgr::BuildPage(CGuiWindow* window)
{
    m_pSequencers->CreateControls(window, 0, 0);
    vmMonoSequencer* sequencer = m_pSequencers->GetSequencer(m_pSequencers->GetSelectedPage());
    if (sequencer == nullptr || sequencer->GetData() == nullptr)
        return;
    sequencer->CreateControls(window, kPageX, kPageY);
    sequencer->GetData()->CreateControls(window, kPageX, kPageY);
    m_pSteps = AddModuleView(new vmMonoSeqSimpleControl(
        window, wxPoint(kPageX + kStepsX, kPageY), wxSize(kStepsWidth, kStepsHeight), *sequencer->GetData()));
}

void CSequencerWindowMgr::OnWindowClose(CGuiWindow* window, bool closedByUser)
{
    CModulationWindowMgr::OnWindowClose(window, closedByUser);
    m_pSteps = nullptr;
}
