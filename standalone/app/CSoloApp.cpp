#include "standalone/app/CSoloApp.h"

#include "gui/env/GuiToolkit.h"
#include "gui/platform/ModalWindows.h"
#include "standalone/app/CHostDeviceWatch.h"
#include "standalone/app/CHostDialogTracker.h"
#include "standalone/app/CHostPluginMgr.h"
#include "standalone/app/CHostWxDialogSink.h"
#include "standalone/audio/CHostAsioSystem.h"
#include "standalone/host/CHostConfiguration.h"
#include "standalone/midi/CHostMidiSystem.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/snglinst.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{
// How often a signal's end looks whether the modal loops have returned.
constexpr int kEndPollMs = 50;
} // namespace

CSoloApp::CSoloApp() = default;

CSoloApp::~CSoloApp() = default;

std::string CSoloApp::InstanceCheckerFolder()
{
    wxString runtime;
    if (wxGetEnv("XDG_RUNTIME_DIR", &runtime) && wxIsAbsolutePath(runtime) && wxFileName::DirExists(runtime))
        return std::string(runtime.utf8_str());
    return std::string(wxFileName::GetTempDir().utf8_str());
}

std::string CSoloApp::InstanceCheckerName()
{
    return std::string(kInstanceCheckerName) + "-" + std::string(wxGetUserId().utf8_str());
}

bool CSoloApp::OnInit()
{
    // Messages of the toolkit go to standard error: a log box at start or exit would block a script.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // This application is the editor's toolkit here: it makes the editor's choice.
    guitoolkit::SendIdleEventsOnRequestOnly();
    SetAppName("VirmolSolo");
    m_pInstanceChecker = std::make_unique<wxSingleInstanceChecker>();
    if (m_pInstanceChecker->Create(wxString::FromUTF8(InstanceCheckerName()),
                                   wxString::FromUTF8(InstanceCheckerFolder())) &&
        m_pInstanceChecker->IsAnotherRunning())
    {
        // Not through the toolkit's log: returning false after a logged warning shows a modal box under X.
        std::fprintf(stderr, "%s\n", kSecondInstanceMessage);
        return false;
    }
    m_pDialogs = std::make_unique<CHostDialogTracker>();
    m_pDialogs->Register();
    if (std::getenv(kCancelDialogsVariable) != nullptr)
        m_pDialogs->CancelFromNowOn();
    m_pEndTimer = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &CSoloApp::OnEndTimer, this, m_pEndTimer->GetId());
    m_pDialogSink = std::make_unique<CHostWxDialogSink>();
    hostui::SetDialogSink(m_pDialogSink.get());
    hostui::SetPoster([](std::function<void()> work) { wxTheApp->CallAfter(std::move(work)); });
    SetSignalHandler(SIGTERM, &CSoloApp::OnTerminationSignal);
    SetSignalHandler(SIGINT, &CSoloApp::OnTerminationSignal);

    m_started = true;
    CHostAsioSystem::GetInstance()->Start(); // without a driver the frame offers the dialog
    CHostMidiSystem::GetInstance()->Start();
    CHostPluginMgr::GetInstance()->Start();
    m_pDeviceWatch = std::make_unique<CHostDeviceWatch>();
    return true;
}

void CSoloApp::OnTerminationSignal(int /*signal*/)
{
    // The toolkit calls this on the main thread, from whichever loop runs (a dialog's too).
    static_cast<CSoloApp*>(wxTheApp)->EndOnSignal();
}

void CSoloApp::EndOnSignal()
{
    m_pDialogs->EndAll();
    // Once the program ends already (a box while OnExit saves), ending its dialogs is all there is to do.
    if (!m_exiting && !m_pEndTimer->IsRunning())
        m_pEndTimer->Start(kEndPollMs);
}

void CSoloApp::OnEndTimer(wxTimerEvent& /*event*/)
{
    // Windows closed from inside a dialog's or a menu's loop would be deleted under the code that waits for
    // it; before the main loop runs (the first start's driver dialog) there is no frame to close yet.
    if (!IsMainLoopRunning() || m_pDialogs->HasOpenDialogs() || guiplatform::IsInsideNestedLoop())
        return;
    m_pEndTimer->Stop();
    CloseTheOrdinaryWay();
}

void CSoloApp::CloseTheOrdinaryWay()
{
    // As the user closes it: the editor first, then the loop ends and OnExit saves everything.
    CHostPluginMgr* plugins = CHostPluginMgr::GetInstance();
    if (plugins->HasOpenEditor())
        plugins->CloseAllEditors();
    else
        ExitMainLoop();
}

int CSoloApp::OnExit()
{
    m_exiting = true;
    if (m_pEndTimer != nullptr)
        m_pEndTimer->Stop();
    m_pDeviceWatch.reset();
    if (m_started)
    {
        CHostPluginMgr::GetInstance()->SaveAllPluginStates();
        CHostMidiSystem::GetInstance()->Stop();
        CHostAsioSystem::GetInstance()->Stop(0);
        CHostPluginMgr::DeleteInstance();
        CHostMidiSystem::DeleteInstance();
        CHostAsioSystem::DeleteInstance();
        CHostConfiguration::DeleteInstance();
        hostui::SetPoster(nullptr);
        hostui::SetDialogSink(nullptr);
    }
    if (m_pDialogs != nullptr)
        m_pDialogs->Unregister();
    m_pInstanceChecker.reset();
    return wxApp::OnExit();
}
