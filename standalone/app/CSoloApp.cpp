#include "standalone/app/CSoloApp.h"

#include "standalone/app/CHostConfiguration.h"
#include "standalone/app/CHostDeviceWatch.h"
#include "standalone/app/CHostWxDialogSink.h"
#include "standalone/audio/CHostAsioSystem.h"
#include "standalone/midi/CHostMidiSystem.h"
#include "standalone/proxy/CHostPluginMgr.h"

#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{
class CCancelEveryDialog : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        std::fprintf(stderr, "VirmolSolo: dialog \"%s\" cancelled\n", dialog->GetTitle().utf8_str().data());
        return wxID_CANCEL;
    }
    void Exit(wxDialog* /*dialog*/) override {}
};
} // namespace

CSoloApp::CSoloApp() = default;

CSoloApp::~CSoloApp() = default;

bool CSoloApp::OnInit()
{
    // Messages of the toolkit go to standard error: a log box at start or exit would block a script.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // No window of the program handles idle or update-UI events (the editor keeps its own timer): the
    // toolkit would otherwise search every control's handlers after each of that timer's ticks.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    SetAppName("VirmolSolo");
    m_pInstanceChecker = std::make_unique<wxSingleInstanceChecker>();
    if (m_pInstanceChecker->Create(wxString(kInstanceCheckerName) + "-" + wxGetUserId()) &&
        m_pInstanceChecker->IsAnotherRunning())
    {
        // Not through the toolkit's log: returning false after a logged warning shows a modal box under X.
        std::fprintf(stderr, "%s\n", kSecondInstanceMessage);
        return false;
    }
    if (std::getenv(kCancelDialogsVariable) != nullptr)
    {
        m_pCancelDialogs = std::make_unique<CCancelEveryDialog>();
        m_pCancelDialogs->Register();
    }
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
    // Closed as the user closes it: the editor first, then the loop ends and OnExit saves everything.
    wxTheApp->CallAfter(
        []
        {
            CHostPluginMgr* plugins = CHostPluginMgr::GetInstance();
            if (plugins->HasOpenEditor())
                plugins->CloseAllEditors();
            else
                wxTheApp->ExitMainLoop();
        });
    wxWakeUpIdle();
}

int CSoloApp::OnExit()
{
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
    if (m_pCancelDialogs != nullptr)
        m_pCancelDialogs->Unregister();
    m_pInstanceChecker.reset();
    return wxApp::OnExit();
}
