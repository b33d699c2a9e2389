#pragma once
// The standalone program's application: refuses a second running copy of the same user, starts the audio
// system, the MIDI system and the engine with its editor frame, and at exit saves the engine's state,
// detaches MIDI, stops the driver and its thread, and only then deletes the engine. SIGTERM and SIGINT end
// every open dialog and menu first and then close the frame the ordinary way, once the loops that ran them
// have returned, so that the state file and the settings are written whatever was open; a signal before the
// frame exists (the first start's driver dialog) closes it as soon as the main loop runs.

#include <wx/app.h>

#include <memory>
#include <string>

class CHostDeviceWatch;
class CHostDialogTracker;
class CHostWxDialogSink;
class wxSingleInstanceChecker;
class wxTimer;
class wxTimerEvent;

class CSoloApp : public wxApp
{
public:
    // The guard's name, per user.
    static constexpr const char* kInstanceCheckerName = "AsioHost@OrvelKade_080325";
    static constexpr const char* kSecondInstanceMessage =
        "Another program instance is already running, aborting.";
    // Set in the environment (to anything), every modal dialog is answered with Cancel and its title written
    // to standard error: the program's end-to-end tests start it where nobody can answer.
    static constexpr const char* kCancelDialogsVariable = "VIRMOLSOLO_CANCEL_DIALOGS";

    CSoloApp();
    ~CSoloApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Where the guard keeps its lock: the user's runtime folder ($XDG_RUNTIME_DIR), else the system's
    // temporary folder; the guard's name carries the user's id, so that it holds for the user whatever
    // $HOME says.
    static std::string InstanceCheckerFolder();
    static std::string InstanceCheckerName();

private:
    static void OnTerminationSignal(int signal);
    void EndOnSignal();
    void OnEndTimer(wxTimerEvent& event);
    void CloseTheOrdinaryWay();

    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceChecker;
    std::unique_ptr<CHostWxDialogSink> m_pDialogSink;
    std::unique_ptr<CHostDialogTracker> m_pDialogs;
    // Ticks while a signal's end waits for the modal loops to return.
    std::unique_ptr<wxTimer> m_pEndTimer;
    std::unique_ptr<CHostDeviceWatch> m_pDeviceWatch;
    bool m_started = false;
    bool m_exiting = false;
};
