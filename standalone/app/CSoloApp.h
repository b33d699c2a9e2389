#pragma once
// The standalone program's application: refuses a second running copy of the same user, starts the audio
// system, the MIDI system and the engine with its editor frame, and at exit saves the engine's state,
// detaches MIDI, stops the driver and its thread, and only then deletes the engine. SIGTERM and SIGINT close
// the frame the ordinary way, so that the state file and the settings are written.

#include <wx/app.h>

#include <memory>

class CHostDeviceWatch;
class CHostWxDialogSink;
class wxModalDialogHook;
class wxSingleInstanceChecker;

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

private:
    static void OnTerminationSignal(int signal);

    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceChecker;
    std::unique_ptr<CHostWxDialogSink> m_pDialogSink;
    std::unique_ptr<wxModalDialogHook> m_pCancelDialogs;
    std::unique_ptr<CHostDeviceWatch> m_pDeviceWatch;
    bool m_started = false;
};
