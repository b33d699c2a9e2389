#pragma once
// The "Sequencers" window: the page menu (one page per sequencer), the selected sequencer's step editor with
// its parameters ("Sense", "Length", "Resolution", "Mode", "Duration"), and the copy/paste bar for that
// sequencer's data.
//
// Owned by the plug-in's editor environment; GUI thread.

#include "gui/modulation/CModulationWindowMgr.h"

class vmMonoSeqSimpleControl;
class vmMonoSequencerMgr;

class CSequencerWindowMgr : public CModulationWindowMgr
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

    CSequencerWindowMgr(CGuiEnv* pGuiEnv, vmMonoSequencerMgr* pSequencers);

    int GetSelectedPage() const override;
    vmMonoSeqSimpleControl* GetStepEditor() const { return m_pSteps; }

protected:
    bool RunDataCommand(int command) override;
    void BuildPage(CGuiWindow* window) override;
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;

private:
    vmMonoSequencerMgr* m_pSequencers;
    vmMonoSeqSimpleControl* m_pSteps = nullptr; // a child of the window
};
