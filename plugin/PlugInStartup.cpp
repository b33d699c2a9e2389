#include "plugin/PlugInStartup.h"

#include "platform/os/Display.h"
#include "platform/os/ModulePath.h"
#include "plugin/vmPlugInWxApp.h"

#include <wx/init.h>
#include <wx/log.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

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
const char* const kProductName = "Virmol";
const char* const kVendorName = "Orvel Kade";

// The load-time constructor below may run before this file's dynamically initialised globals, so everything it
// touches is either constant-initialised or built on first use here.
struct StartupArguments
{
    std::string modulePath;
    std::vector<char*> argv; // wxWidgets keeps pointers into it for the life of the application
};

StartupArguments& Arguments()
{
    static StartupArguments arguments;
    return arguments;
}

wxAppConsole* CreateGuiApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "Virmol");
    return new vmPlugInWxApp;
}

wxAppConsole* CreateConsoleApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "Virmol");
    return new vmPlugInConsoleApp;
}

bool StartToolkit(wxAppInitializerFunction factory)
{
    wxApp::SetInitializerFunction(factory);
    int argc = 1;
    StartupArguments& arguments = Arguments();
    arguments.argv = {arguments.modulePath.data(), nullptr};
    if (!wxEntryStart(argc, arguments.argv.data()))
    {
        wxEntryCleanup();
        return false;
    }
    if (!wxAppConsole::GetInstance()->CallOnInit())
    {
        wxEntryCleanup();
        return false;
    }
    wxAppConsole::GetInstance()->SetAppName(kProductName);
    wxAppConsole::GetInstance()->SetVendorName(kVendorName);
    return true;
}
} // namespace

bool DllProcessAttach()
{
    std::lock_guard<std::recursive_mutex> lock(DllLock());
    if (g_attachCounter > 0)
        return true;
    if (wxAppConsole::GetInstance() != nullptr)
    {
        // A host that is itself a wxWidgets program shares our copy of the library: use its application.
        g_toolkitState = EToolkitState::HostOwned;
        return true;
    }
    Arguments().modulePath = GetModulePath(reinterpret_cast<const void*>(&DllProcessAttach));
    if (IsDisplayAvailable() && StartToolkit(&CreateGuiApp))
        g_toolkitState = EToolkitState::Gui;
    else if (StartToolkit(&CreateConsoleApp))
        g_toolkitState = EToolkitState::Console;
    else
        return false;
    // Messages of the toolkit must never pop up dialogs inside a host; they go to standard error.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    ++g_attachCounter;
    return true;
}

bool DllProcessDetach()
{
    std::lock_guard<std::recursive_mutex> lock(DllLock());
    if (g_attachCounter == 0)
        return true;
    if (--g_attachCounter == 0)
    {
        if (wxAppConsole::GetInstance() != nullptr)
            wxAppConsole::GetInstance()->OnExit();
        wxEntryCleanup();
        g_toolkitState = EToolkitState::NotStarted;
    }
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

// Loading the shared object takes the place of a Windows DLL's process attach. The object is linked so that it
// is never unloaded before the process ends (a host's dlclose keeps it), so its detach would only run during
// process exit, after wxWidgets' own static data may already be gone; the toolkit is left to the operating
// system then and DllProcessDetach serves platforms that really unload.
__attribute__((constructor)) static void OnModuleLoad()
{
    DllProcessAttach();
}
