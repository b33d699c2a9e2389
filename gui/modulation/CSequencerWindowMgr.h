#pragma once
// The "Sequencers" window: the page menu (one page per sequencer), the selected sequencer's step editor with
// its parameters ("Sense", "Length", "Resolution", "Mode", "Duration"), and the copy/paste bar for that
// sequencer's data.
//
// Owned by the plug-in's editor environment; GUI thread.

#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "gui/modulation/CPagedModulationWindowMgr.h"

class vmMonoSeqSimpleControl;

class CSequencerWindowMgr : public CPagedModulationWindowMgr<vmMonoSequencerMgr>
{
public:
    // A sequencer's page of 456 by 140 below the 21-pixel strip of the page menu and the bar.
    static constexpr int kWidth = 456;
    static constexpr int kHeight = 161;
    static constexpr int kPageX = 10;
    static constexpr int kPageY = 31;
    // Where the step data's layout puts the step editor, and its size: 32 columns of 10 pixels.
    static constexpr int kStepsX = 115;
    static constexpr int kStepsWidth = 321;
    static constexpr int kStepsHeight = 120;

    CSequencerWindowMgr(CGuiServices* pGuiEnv, vmMonoSequencerMgr* pSequencers);

    vmMonoSeqSimpleControl* GetStepEditor() const { return m_pSteps; }

protected:
    void BuildSelectedPage(CGuiWindow* window) override;
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;

private:
    vmMonoSeqSimpleControl* m_pSteps = nullptr; // a child of the window
};
