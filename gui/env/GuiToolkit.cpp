#include "gui/env/GuiToolkit.h"

#include "gui/platform/NativeWindow.h"
#include "platform/os/ModulePath.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// The editor's application: it never runs an event loop of its own; the host's idle calls and its own GLib
// loop (if any) drive the toolkit.
class vmPlugInWxApp : public wxApp
{
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};

// The toolkit's assertions end up here: no dialog may pop up inside a host.
void LogAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    std::fprintf(stderr, "wxWidgets assertion %s failed in %s (%s:%d): %s\n", condition.utf8_str().data(),
                 function.utf8_str().data(), file.utf8_str().data(), line, message.utf8_str().data());
}

struct ToolkitState
{
    std::mutex lock;
    bool tried = false;
    bool running = false;
    std::string failure;
    std::thread::id thread;
    std::string modulePath;
    std::vector<char*> argv; // the toolkit keeps pointers into it for the life of the application
};

ToolkitState& State()
{
    static ToolkitState state;
    return state;
}

bool StartOwnApplication(ToolkitState& state)
{
    guiplatform::PrepareToolkitStart();
    state.modulePath = GetModulePath(reinterpret_cast<const void*>(&guitoolkit::Start));
    state.argv = {state.modulePath.data(), nullptr};
    int argc = 1;
    wxApp::SetInstance(new vmPlugInWxApp);
    if (!wxEntryStart(argc, state.argv.data()))
    {
        wxEntryCleanup();
        state.failure = "the toolkit cannot reach the display";
        return false;
    }
    if (!wxTheApp->CallOnInit())
    {
        wxEntryCleanup();
        state.failure = "the toolkit's application did not start";
        return false;
    }
    wxTheApp->SetAppName("Virmol");
    wxTheApp->SetVendorName("Orvel Kade");
    // Messages of the toolkit go to standard error, never to a dialog inside the host.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(&LogAssertion);
    // Only in the application the editor starts: a wxWidgets host keeps its own choice.
    guitoolkit::SendIdleEventsOnRequestOnly();
    return true;
}
} // namespace

namespace guitoolkit
{
bool Start(bool isOwnConsole, std::string& reason)
{
    ToolkitState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.tried)
    {
        state.tried = true;
        state.thread = std::this_thread::get_id();
        wxAppConsole* existing = wxAppConsole::GetInstance();
        if (existing != nullptr && dynamic_cast<wxApp*>(existing) != nullptr)
            state.running = true; // the host's own GUI application
        else if (existing != nullptr && !isOwnConsole)
            state.failure = "a wxWidgets application without GUI owns the process";
        else
        {
            // The plug-in's console application gives way: the toolkit starts again with its GUI, on this
            // thread, which becomes the toolkit's main thread.
            if (existing != nullptr)
                wxEntryCleanup();
            state.running = StartOwnApplication(state);
        }
    }
    else if (state.running && std::this_thread::get_id() != state.thread)
    {
        reason = "the editor runs on another thread of the host";
        return false;
    }
    reason = state.failure;
    return state.running;
}

bool IsToolkitThread()
{
    // The toolkit's main thread is the one that started it: ours at the first editor open, or a wxWidgets
    // host's (the standalone program) when the host started it.
    return wxAppConsole::GetInstance() != nullptr && wxIsMainThread();
}

void SendIdleEventsOnRequestOnly()
{
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
}
} // namespace guitoolkit
