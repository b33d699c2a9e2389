#pragma once
// The standalone program's only top-level window: the editor frame of a wxWidgets host, with a caption,
// system menu, close and minimise boxes but no resize border or maximise box, the program's icon and the
// menu "&System" (the audio driver, its control panel, the MIDI inputs), whose commands go to the
// CHostSystemMenu it is given. Built while no audio driver is loaded, it asks for one before it is shown. Its
// timer shows the boxes the MIDI inputs raised (their callbacks never show one themselves).

#include "gui/windows/CGuiPluginMainFrame.h"

#include <wx/timer.h>

class CHostSystemMenu;

class CHostPluginFrame : public CGuiPluginMainFrame
{
public:
    static constexpr int kSelectDriverId = 6000;
    static constexpr int kControlPanelId = 6001;
    static constexpr int kSelectMidiInputsId = 6002;
    // Soon enough after a message for the user to link the box to what was played.
    static constexpr int kMidiReportPollMs = 250;

    // pMenu (null: the menu's commands do nothing) outlives the frame, whose deletion the toolkit may defer.
    CHostPluginFrame(wxWindow* parent, CGuiServices* pGuiEnv, CHostSystemMenu* pMenu);

private:
    void SetProgramIcon();
    void BuildMenu();
    void OnSelectDriver(wxCommandEvent& event);
    void OnControlPanel(wxCommandEvent& event);
    void OnSelectMidiInputs(wxCommandEvent& event);
    void OnMidiReportTimer(wxTimerEvent& event);

    CHostSystemMenu* m_pMenu;
    wxTimer m_midiReportTimer;
};
