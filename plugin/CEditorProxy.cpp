#include "plugin/CEditorProxy.h"

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/link/EditorLinkFullState.h"
#include "platform/os/Display.h"
#include "platform/os/ModulePath.h"
#include "plugin/CEditorProcess.h"
#include "plugin/EditorLibraryAbi.h"
#include "plugin/EditorPlace.h"
#include "plugin/PlugInStartup.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace
{
// A symbol that only GTK 2 defines (GtkObject is gone from GTK 3). Hosts such as Ardour and qtractor carry
// GTK 2 in their process; GTK 3 loaded beside it binds its calls to GTK 2's functions of the same names and
// takes the host down.
constexpr const char* kGtk2OnlySymbol = "gtk_object_get_type";

struct EditorLibrary
{
    editorlib::CreateFunction create = nullptr;
    std::string error; // why loading failed; empty once loaded
};

// A file beside the plug-in's own.
std::string BesideThePlugIn(const char* fileName)
{
    const std::string plugIn = GetModulePath(reinterpret_cast<const void*>(&BesideThePlugIn));
    const std::string::size_type slash = plugIn.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : plugIn.substr(0, slash);
    return folder + "/" + fileName;
}

std::string EditorLibraryPath()
{
    return BesideThePlugIn(editorlib::kFileName);
}

std::string EditorProcessPath()
{
    const char* test = std::getenv(editorlib::kTestEditorProcessVariable);
    return test != nullptr && test[0] != '\0' ? std::string(test)
                                              : BesideThePlugIn(editorlib::kProcessFileName);
}

// What the editor process mirrors: the bank with the current program, the rate and the host's tempo, and
// the global settings. Host's GUI thread, as a host's own getChunk.
editorlink::FullState CurrentState(CPlugIn& plugIn)
{
    editorlink::HostTime hostTime;
    hostTime.sampleRate = plugIn.getSampleRate();
    constexpr vst::int32 kWanted = vst::kVstTempoValid | vst::kVstTimeSigValid;
    if (const vst::VstTimeInfo* time = plugIn.GetHostTimeInfo(kWanted))
    {
        hostTime.flags = static_cast<std::uint32_t>(time->flags);
        if ((time->flags & vst::kVstTempoValid) != 0 && time->tempo > 0.0)
            hostTime.tempo = time->tempo;
        if ((time->flags & vst::kVstTimeSigValid) != 0 && time->timeSigNumerator > 0 &&
            time->timeSigDenominator > 0)
        {
            hostTime.numerator = time->timeSigNumerator;
            hostTime.denominator = time->timeSigDenominator;
        }
    }
    return editorlink::CaptureFullState(plugIn, hostTime, 0);
}

// Loaded once per process and never unloaded: the toolkit's types it registers live as long as the process.
// A failed load is tried again at the next open (the file may have been installed meanwhile).
const EditorLibrary& LoadEditorLibrary()
{
    static std::mutex lock;
    static EditorLibrary library;
    std::lock_guard<std::mutex> guard(lock);
    if (library.create != nullptr)
        return library;
    const std::string path = EditorLibraryPath();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr)
    {
        const char* error = dlerror();
        library.error = "cannot load " + path + ": " + (error != nullptr ? error : "unknown error");
        return library;
    }
    library.create = reinterpret_cast<editorlib::CreateFunction>(dlsym(handle, editorlib::kCreateSymbol));
    library.error = library.create != nullptr ? "" : path + " has no " + editorlib::kCreateSymbol;
    return library;
}
} // namespace

CEditorProxy::CEditorProxy(CPlugIn& plugIn) : AEffEditor(&plugIn), m_plugIn(plugIn) {}

CEditorProxy::~CEditorProxy()
{
    // The instance ends: a running editor process is told to quit and is reaped.
    EndProcess(false);
}

EditorPlaceChoice CEditorProxy::ChoosePlace()
{
    // Read at each open, not at load: a test or a user may set the variable between instances.
    const char* variable = std::getenv(kEditorPlaceVariable);
    const bool gtk2 = dlsym(RTLD_DEFAULT, kGtk2OnlySymbol) != nullptr;
    EditorPlaceChoice choice = ChooseEditorPlace(IsDisplayAvailable(), variable, gtk2);
    if (choice.variableIgnored && !m_variableLogged)
    {
        m_plugIn.LogF(true, "CEditorProxy::open() %s=%s ignored: neither inprocess nor process",
                      kEditorPlaceVariable, variable);
        m_variableLogged = true;
    }
    return choice;
}

AEffEditor* CEditorProxy::Editor(const EditorPlaceChoice& choice)
{
    // Once made, the editor stays in the host's process for the instance's life, closed or open, whatever the
    // variable says later: a parked editor is never mixed with another place.
    if (m_pEditor != nullptr)
        return m_pEditor.get();
    std::string reason = choice.reason;
    if (choice.place == EditorPlace::kInProcess)
    {
        const EditorLibrary& library = LoadEditorLibrary();
        reason = library.error;
        if (library.create != nullptr)
        {
            char why[editorlib::kReasonSize] = {};
            const int ownConsole = GetToolkitState() == EToolkitState::Console ? 1 : 0;
            m_pEditor.reset(library.create(&m_plugIn, GetWxApp() ? 1 : 0, ownConsole, why, sizeof(why)));
            reason = why;
        }
    }
    if (m_pEditor == nullptr && !m_failureLogged)
    {
        m_plugIn.LogF(true, "CEditorProxy::open() no editor: %s",
                      reason.empty() ? "unknown" : reason.c_str());
        m_failureLogged = true;
    }
    return m_pEditor.get();
}

bool CEditorProxy::OpenProcess(void* parentWindow, const std::string& reason)
{
    auto process = std::make_unique<CEditorProcess>(m_plugIn, EditorProcessPath());
    std::string error;
    if (!process->Start(error))
    {
        m_plugIn.LogF(true, "CEditorProxy::open() no editor process: %s", error.c_str());
        return false;
    }
    editorlink::OpenRequest request;
    request.window = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(parentWindow));
    request.knobMode = static_cast<std::uint32_t>(m_knobMode);
    editorlink::EditorRect rect;
    if (!process->Open(CurrentState(m_plugIn), request, rect, error))
    {
        m_plugIn.LogF(true, "CEditorProxy::open() process %d: %s", static_cast<int>(process->Pid()),
                      error.c_str());
        // Ended here, quietly: the line above said what went wrong.
        process.reset();
        return false;
    }
    if (!m_processLogged)
    {
        m_plugIn.LogF(true, "CEditorProxy::open() %s: the editor runs in a process of its own",
                      reason.c_str());
        m_processLogged = true;
    }
    m_pProcess = std::move(process);
    m_processRect = vst::ERect{rect.top, rect.left, rect.bottom, rect.right};
    m_hasProcessRect = true;
    return true;
}

void CEditorProxy::PassHostEdits()
{
    if (m_pProcess == nullptr)
        return;
    std::vector<editorlink::HostEdit> edits;
    m_pProcess->TakeHostEdits(edits);
    CParamContainerMgr* mgr = m_plugIn.GetParamContainerMgr();
    for (const editorlink::HostEdit& edit : edits)
    {
        // As the editor in the host's process does it: the host hears each gesture on its GUI thread.
        if (edit.kind == editorlink::EKind::kBeginEdit)
        {
            m_plugIn.BeginEdit(edit.index);
            m_openGestures.insert(edit.index);
        }
        else if (edit.kind == editorlink::EKind::kEndEdit)
        {
            m_plugIn.EndEdit(edit.index);
            m_openGestures.erase(edit.index);
        }
        else
            m_plugIn.SetParameterAutomated(mgr->GetAutomatableParameter(edit.index), edit.value);
    }
}

void CEditorProxy::EndOpenGestures()
{
    // An editor that went in the middle of a drag must not leave the host's automation in touch mode.
    for (const int index : m_openGestures)
        m_plugIn.EndEdit(index);
    m_openGestures.clear();
}

void CEditorProxy::EndProcess(bool closeEditor)
{
    if (m_pProcess == nullptr)
        return;
    if (closeEditor)
        m_pProcess->Close();
    else
        m_pProcess->Quit();
    std::string why;
    if (m_pProcess->EndedUnexpectedly(why))
        m_plugIn.LogF(true, "CEditorProxy::close() process %d %s", static_cast<int>(m_pProcess->Pid()),
                      why.c_str());
    // At the instance's end the host hears nothing more; at a close it gets what the editor sent last.
    if (closeEditor)
        PassHostEdits();
    m_pProcess.reset();
    if (closeEditor)
        EndOpenGestures();
    m_openGestures.clear();
}

void CEditorProxy::TidyEndedProcess()
{
    if (m_pProcess == nullptr || !m_pProcess->HasEnded())
        return;
    PassHostEdits();
    std::string why;
    m_pProcess->EndedUnexpectedly(why);
    m_plugIn.LogF(true, "CEditorProxy::idle() process %d %s; the next open starts a new one",
                  static_cast<int>(m_pProcess->Pid()), why.c_str());
    m_pProcess.reset();
    EndOpenGestures();
    m_open.store(false, std::memory_order_release);
    m_pSystemWindow = nullptr;
}

bool CEditorProxy::getRect(vst::ERect** rect)
{
    // Asked before the first open too: that must not load the editor.
    if (m_pEditor != nullptr)
        return m_pEditor->getRect(rect);
    if (rect != nullptr)
        *rect = m_hasProcessRect ? &m_processRect : &m_defaultRect;
    return rect != nullptr;
}

bool CEditorProxy::open(void* parentWindow)
{
    TidyEndedProcess();
    if (m_pProcess != nullptr)
        return true; // already open: nothing changes
    AEffEditor* editor = m_pEditor.get();
    if (editor == nullptr)
    {
        const EditorPlaceChoice choice = ChoosePlace();
        if (choice.place == EditorPlace::kProcess)
        {
            const bool opened = OpenProcess(parentWindow, choice.reason);
            m_pSystemWindow = opened ? parentWindow : nullptr;
            m_open.store(opened, std::memory_order_release);
            return opened;
        }
        editor = Editor(choice);
    }
    if (editor == nullptr)
        return false;
    editor->open(parentWindow);
    const bool open = editor->isOpen();
    m_pSystemWindow = open ? parentWindow : nullptr;
    m_open.store(open, std::memory_order_release);
    return open;
}

void CEditorProxy::close()
{
    m_open.store(false, std::memory_order_release);
    if (m_pEditor != nullptr)
        m_pEditor->close();
    EndProcess(true);
    m_pSystemWindow = nullptr;
}

bool CEditorProxy::isOpen()
{
    return m_open.load(std::memory_order_acquire);
}

void CEditorProxy::idle()
{
    if (m_pEditor != nullptr)
        m_pEditor->idle();
    PassHostEdits();
    TidyEndedProcess();
}

bool CEditorProxy::onKeyDown(vst::VstKeyCode& keyCode)
{
    return m_pEditor != nullptr && m_pEditor->onKeyDown(keyCode);
}

bool CEditorProxy::onKeyUp(vst::VstKeyCode& keyCode)
{
    return m_pEditor != nullptr && m_pEditor->onKeyUp(keyCode);
}

bool CEditorProxy::onWheel(float distance)
{
    return m_pEditor != nullptr && m_pEditor->onWheel(distance);
}

bool CEditorProxy::setKnobMode(vst::int32 mode)
{
    m_knobMode = mode;
    return m_pEditor != nullptr && m_pEditor->setKnobMode(mode);
}
