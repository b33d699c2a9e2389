#pragma once
// The standalone program's only top-level window: the editor frame of a wxWidgets host, with a caption,
// system menu, close and minimise boxes but no resize border or maximise box, the program's icon and the
// menu "&System" (the audio driver, its control panel, the MIDI inputs), whose commands go to the
// CHostSystemMenu it is given. Built while no audio driver is loaded, it asks for one before it is shown. The editor's tick shows the boxes the MIDI inputs raised (their
// callbacks never show one themselves), and runs the tick work its owner hands it (the state's save): the
// tick runs anyway, and each timer of their own would wake the program, and the toolkit's idle walk over
// every window, four more times a second.

#include "gui/windows/CGuiPluginMainFrame.h"

#include <functional>

class CHostSystemMenu;

class CHostPluginFrame : public CGuiPluginMainFrame
{
public:
    static constexpr int kSelectDriverId = 6000;
    static constexpr int kControlPanelId = 6001;
    static constexpr int kSelectMidiInputsId = 6002;

    // pMenu (null: the menu's commands do nothing) outlives the frame, whose deletion the toolkit may defer.
    CHostPluginFrame(wxWindow* parent, CGuiServices* pGuiEnv, CHostSystemMenu* pMenu);

    // The editor's tick (every 100 ms while it is open, so never under the first start's driver dialog):
    // besides the floating windows, the boxes of the MIDI inputs and the owner's tick work.
    void OnIdle() override;
    void SetTickWork(std::function<void()> work) { m_tickWork = std::move(work); }

private:
    void SetProgramIcon();
    void BuildMenu();
    void OnSelectDriver(wxCommandEvent& event);
    void OnControlPanel(wxCommandEvent& event);
    void OnSelectMidiInputs(wxCommandEvent& event);

    CHostSystemMenu* m_pMenu;
    std::function<void()> m_tickWork;
};
