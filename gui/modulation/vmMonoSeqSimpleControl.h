#pragma once
// The step sequencer editor: 32 columns in which the user draws a sequencer's steps with the mouse (a bar
// per note, its height the velocity, spanning its ties). The mouse rules are CStepEditLogic's, on a copy of
// the steps taken at each press; the release hands the steps to the step data, which tells the sequencer
// once (event 1003). Steps changed elsewhere (a program, a data file, the clipboard) move the data's change
// counter, and the editor's next timer tick repaints.
//
// GUI thread (the change counter is read from the timer).

#include "gui/controls/CGuiControl.h"
#include "gui/env/CGuiIdleEventListener.h"
#include "gui/modulation/logic/CStepEditLogic.h"
#include "gui/palette/CGuiColorUser.h"

class vmMonoSeqSimpleData;

class vmMonoSeqSimpleControl : public CGuiControl, public CGuiColorUser, public CGuiIdleEventListener
{
public:
    static constexpr int kControlId = 4711;

    vmMonoSeqSimpleControl(CGuiWindow* pWindow, const wxPoint& position, const wxSize& size,
                           vmMonoSeqSimpleData& data);
    ~vmMonoSeqSimpleControl() override;

    void OnColourChanged(int index, const wxColour& colour) override;
    // Repaints when the step data changed since the last look.
    void OnIdle() override;

    unsigned GetSeenChangeCount() const { return m_seenChangeCount; }
    const CStepEditLogic& GetLogic() const { return m_logic; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void EndEdit();
    int GetLength() const;

    vmMonoSeqSimpleData& m_data;
    CStepEditLogic m_logic;
    unsigned m_seenChangeCount = 0;
};
