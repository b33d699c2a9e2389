#include "plugin/PlugInStartup.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <atomic>
#include <mutex>

namespace
{
// Serialises attach and detach; a plain function-local static is built before first use.
std::recursive_mutex& DllLock()
{
    static std::recursive_mutex lock;
    return lock;
}

int g_attachCounter = 0;
std::atomic<bool> g_isWxHost{false};
std::atomic<EToolkitState> g_toolkitState{EToolkitState::NotStarted};
wxLog* g_pHostLog = nullptr; // the log target found at attach, given back at detach
wxAppConsole* g_pConsoleApp = nullptr; // our console application while it runs

// The base library's start without a display: its modules (threads, files, streams) initialised under a
// console application. The editor library replaces it by the GUI application at the first editor open.
class vmPlugInConsoleApp : public wxAppConsole
{
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};

bool StartConsoleApplication()
{
    static char name[] = "Virmol";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new vmPlugInConsoleApp);
    if (!wxEntryStart(argc, argv))
    {
        wxEntryCleanup();
        return false;
    }
    g_pConsoleApp = wxAppConsole::GetInstance();
    g_pConsoleApp->SetAppName("Virmol");
    g_pConsoleApp->SetVendorName("Orvel Kade");
    return true;
}
} // namespace

bool DllProcessAttach()
{
    std::lock_guard<std::recursive_mutex> lock(DllLock());
    if (g_attachCounter++ > 0)
        return true;
    if (wxAppConsole::GetInstance() != nullptr)
    {
        // A host that is itself a wxWidgets program shares our copy of the library: use its application.
        g_toolkitState = EToolkitState::HostOwned;
        return true;
    }
    if (StartConsoleApplication())
        g_toolkitState = EToolkitState::Console;
    // Messages of the toolkit must never pop up dialogs inside a host; they go to standard error.
    g_pHostLog = wxLog::SetActiveTarget(new wxLogStderr);
    return true;
}

bool DllProcessDetach()
{
    std::lock_guard<std::recursive_mutex> lock(DllLock());
    if (g_attachCounter == 0 || --g_attachCounter > 0)
        return true;
    if (g_toolkitState.load() == EToolkitState::HostOwned)
        return true;
    delete wxLog::SetActiveTarget(g_pHostLog);
    // Ended only while it is still ours: once the editor library replaced it, the GUI application is not.
    if (g_toolkitState.load() == EToolkitState::Console && wxAppConsole::GetInstance() == g_pConsoleApp)
        wxEntryCleanup();
    g_pConsoleApp = nullptr;
    g_pHostLog = nullptr;
    g_toolkitState = EToolkitState::NotStarted;
    return true;
}

bool GetWxApp()
{
    return g_isWxHost.load();
}

EToolkitState GetToolkitState()
{
    return g_toolkitState.load();
}

extern "C" __attribute__((visibility("default"))) bool orvelKade_SetWxApp(int isWxApp)
{
    g_isWxHost = isWxApp != 0;
    return g_isWxHost.load();
}

// Loading the shared object takes the place of a Windows DLL's process attach. The object is linked so that
// it is never unloaded before the process ends (a host's dlclose keeps it), so its detach would only run
// during process exit, after wxWidgets' own static data may already be gone; DllProcessDetach serves
// platforms that really unload.
__attribute__((constructor)) static void OnModuleLoad()
{
    DllProcessAttach();
}
