#pragma once
// The bank list inside the "Preset Bank" window: a number button and the name of every program, the
// current program's button marked, and the bank's read and write buttons. A click on a number or a name
// selects that program.
//
// The program manager announces changes and renames on the thread that makes them, often a host thread:
// those only raise a flag, and the editor's timer redraws the names and the mark on the GUI thread. The
// rest runs on the GUI thread.

#include "gui/env/CGuiIdleEventListener.h"
#include "gui/windows/CGuiWindow.h"

#include <atomic>
#include <vector>

class CGuiParamButton;
class CGuiParamLabel;
class CPlugIn;

class CProgramWindow : public CGuiWindow, public CGuiIdleEventListener
{
public:
    static constexpr int kWidth = 170;
    static constexpr int kHeight = 610;
    // MIDI state shown by the current program's number button.
    static constexpr int kCurrentMark = 2;

    CProgramWindow(CPlugIn* pPlugIn, CGuiWindow* parent, const wxPoint& position);
    ~CProgramWindow() override;

    bool Destroy() override;
    // Event 10: the bar's read (1000) and write (1001) of the bank, or a program's index (its number).
    // 1006, 1007 from the program manager: the list is redrawn at the next tick.
    int OnEvent(int event, int value, void* sender) override;
    void OnIdle() override;

    const std::vector<CGuiParamButton*>& GetNumberButtons() const { return m_numberButtons; }
    const std::vector<CGuiParamLabel*>& GetNameLabels() const { return m_nameLabels; }

private:
    void SelectProgram(int index);
    void ShowBank();

    CPlugIn* m_pPlugIn;
    std::vector<CGuiParamButton*> m_numberButtons;
    std::vector<CGuiParamLabel*> m_nameLabels;
    std::atomic<bool> m_refreshPending{false};
    bool m_listening = false;
};
