#include "plugin/CEditorProxy.h"

#include "engine/instance/CPlugIn.h"
#include "platform/os/Display.h"
#include "platform/os/ModulePath.h"
#include "plugin/EditorLibraryAbi.h"
#include "plugin/EditorPlace.h"
#include "plugin/PlugInStartup.h"

#include <dlfcn.h>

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

std::string EditorLibraryPath()
{
    const std::string plugIn = GetModulePath(reinterpret_cast<const void*>(&EditorLibraryPath));
    const std::string::size_type slash = plugIn.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : plugIn.substr(0, slash);
    return folder + "/" + editorlib::kFileName;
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

CEditorProxy::~CEditorProxy() = default;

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
    if (choice.place != EditorPlace::kProcess)
        return choice;
    // No editor process exists yet: where the host's process can take the editor it opens there, as it
    // always has; where GTK 2 is loaded there is none.
    if (gtk2)
    {
        choice.place = EditorPlace::kNone;
        choice.reason = kGtk2HostReason;
        return choice;
    }
    if (!m_noProcessLogged)
    {
        m_plugIn.LogF(true,
                      "CEditorProxy::open() %s: no editor process is available, the editor opens in the "
                      "host's process",
                      choice.reason.c_str());
        m_noProcessLogged = true;
    }
    choice.place = EditorPlace::kInProcess;
    return choice;
}

AEffEditor* CEditorProxy::Editor()
{
    // Once made, the editor stays in the host's process for the instance's life, closed or open, whatever the
    // variable says later: a parked editor is never mixed with another place.
    if (m_pEditor != nullptr)
        return m_pEditor.get();
    const EditorPlaceChoice choice = ChoosePlace();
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

bool CEditorProxy::getRect(vst::ERect** rect)
{
    // Asked before the first open too: that must not load the editor.
    if (m_pEditor != nullptr)
        return m_pEditor->getRect(rect);
    if (rect != nullptr)
        *rect = &m_defaultRect;
    return rect != nullptr;
}

bool CEditorProxy::open(void* parentWindow)
{
    AEffEditor* editor = Editor();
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
    return m_pEditor != nullptr && m_pEditor->setKnobMode(mode);
}
