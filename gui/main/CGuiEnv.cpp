#include "gui/main/CGuiEnv.h"

#include "engine/core/params/CParamControl.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/CAEEnv.h"
#include "gui/controls/CGuiStandardControls.h"
#include "gui/controls/text/Latin1Text.h"
#include "gui/env/CGuiUiServices.h"
#include "gui/platform/CX11ErrorTrap.h"
#include "gui/platform/NativeWindow.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/log.h>

#include <cstdint>
#include <optional>
#include <string>

namespace
{
constexpr int kDefaultWidth = 300;
constexpr int kDefaultHeight = 200;

unsigned HexOf(const void* pointer)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}
} // namespace

CGuiEnv::CGuiEnv(CAEEnv* pEffect, int width, int height, bool isWxHost)
    : AEffEditor(pEffect), CGuiServices(pEffect), m_isWxHost(isWxHost),
      m_defaultWidth(width > 0 ? width : kDefaultWidth),
      m_defaultHeight(height > 0 ? height : kDefaultHeight), m_rect{0, 0,
                                                                    static_cast<vst::int16>(m_defaultHeight),
                                                                    static_cast<vst::int16>(m_defaultWidth)}
{
    // The modules' layout rows build their standard controls through the editor's builder.
    CGuiStandardControls::Install();
    // From now on parameters changed on other threads leave their controls to this thread's timer.
    CParamControl::SetOwnerThread();
}

CGuiEnv::~CGuiEnv()
{
    Stop();
    // A host may delete the editor without closing it first.
    if (m_isOpen)
        close();
    DiscardParked();
}

void CGuiEnv::LogFrame(const char* what)
{
    const wxPoint position = m_pFrame->GetPosition();
    const wxSize size = m_pFrame->GetClientSize();
    GetEffect()->LogF(false, "CGuiEnv::%s, m_pPluginFrame x=%d, y=%d, w=%d, h=%d", what, position.x,
                      position.y, size.x, size.y);
}

CGuiPluginMainFrame* CGuiEnv::AdoptHostFrame(void* parentWindow)
{
    // The host's own window object: the standalone program's frame is a CGuiPluginMainFrame.
    auto* frame = dynamic_cast<CGuiPluginMainFrame*>(static_cast<wxWindow*>(parentWindow));
    if (frame == nullptr)
    {
        Log("CGuiEnv::open() wxWidgetsHost: the parent is no editor frame", true);
        return nullptr;
    }
    m_pFrame = frame;
    GetEffect()->LogF(false, "CGuiEnv::open(%x) wxWidgetsHost, m_pPluginFrame x=%d, y=%d, w=%d, h=%d",
                      HexOf(frame->GetHandle()), frame->GetPosition().x, frame->GetPosition().y,
                      frame->GetClientSize().x, frame->GetClientSize().y);
    return frame;
}

CGuiPluginMainFrame* CGuiEnv::EmbedInNativeWindow(void* parentWindow)
{
    auto* frame = new CGuiPluginMainFrame(this);
    std::string reason;
    if (!guiplatform::EmbedInHostWindow(*frame, reinterpret_cast<std::uintptr_t>(parentWindow), reason))
    {
        GetEffect()->LogF(true, "CGuiEnv::open(%x) normal host: %s", HexOf(parentWindow), reason.c_str());
        CX11ErrorTrap trap;
        delete frame;
        return nullptr;
    }
    GetEffect()->LogF(false, "CGuiEnv::open(%x) normal host, m_pPluginFrame x=%d, y=%d, w=%d, h=%d",
                      HexOf(parentWindow), frame->GetPosition().x, frame->GetPosition().y,
                      frame->GetClientSize().x, frame->GetClientSize().y);
    return frame;
}

void CGuiEnv::BuildTitle()
{
    m_title = GetEffect()->GetProductName();
    if (GetEffect()->GetInstanceNumber() >= 1)
        m_title += " [" + std::to_string(GetEffect()->GetInstanceNumber()) + "]";
}

bool CGuiEnv::open(void* parentWindow)
{
    GetEffect()->VstLogF("<- VSTGUI::open(%x)", HexOf(parentWindow));
    if (m_isOpen)
        return false;
    const bool unparked = !m_isWxHost && UnparkInNativeWindow(parentWindow);
    if (!unparked)
        m_pFrame = m_isWxHost ? AdoptHostFrame(parentWindow) : EmbedInNativeWindow(parentWindow);
    if (m_pFrame == nullptr)
        return false;
    m_pSystemWindow = m_isWxHost ? m_pFrame->GetHandle() : parentWindow;
    BuildTitle();
    m_pFrame->SetTitle(wxString::FromUTF8(m_title));
    if (unparked)
        UnparkMainWindow(m_pMainWindow);
    else
        m_pMainWindow = CreateMainWindow();
    m_isOpen = true;
    m_pFrame->Show();
    // The toolkit puts a frame it shows again where it last saw it, in the coordinates of the screen it was
    // a child of then: back to the host window's origin.
    if (unparked)
        guiplatform::MoveOnScreen(*m_pFrame, wxPoint(0, 0));
    AddIdleListener(m_pFrame);
    Start(kTimerPeriodMs, wxTIMER_CONTINUOUS);
    if (!m_isWxHost)
        guiplatform::RunDueToolkitWork(); // the first paint, also in a host that seldom calls idle
    return false;                         // the host learns success from isOpen (the proxy's answer)
}

void CGuiEnv::close()
{
    GetEffect()->VstLogF("<- VSTGUI::close()");
    if (!m_isOpen)
        return;
    m_isOpen = false;
    Stop();
    if (m_pFrame != nullptr)
    {
        RemoveIdleListener(m_pFrame);
        // A host may destroy its window (and ours inside it) before it closes the editor: the frame is then
        // neither hidden nor realised again, which would warn about windows under a dead parent, and it
        // cannot come back at the next open.
        const bool hostWindowGone =
            !m_isWxHost &&
            guiplatform::IsHostWindowGone(*m_pFrame, reinterpret_cast<std::uintptr_t>(m_pSystemWindow));
        // Tearing down windows whose X windows died with the host's makes the toolkit name them: the errors
        // that come back are expected.
        std::optional<CX11ErrorTrap> trap;
        if (hostWindowGone)
            trap.emplace();
        if (hostWindowGone)
            guiplatform::ForgetDeadNativeWindows(*m_pFrame);
        else
            m_pFrame->Hide();
        if (m_pMainWindow != nullptr)
        {
            const wxPoint position = m_pMainWindow->GetPosition();
            const wxSize size = m_pMainWindow->GetClientSize();
            GetEffect()->LogF(false, "CGuiEnv::close(), m_pMainWindow x=%d, y=%d, w=%d, h=%d", position.x,
                              position.y, size.x, size.y);
        }
        // In a live host window the frame and the main window wait, hidden, for the next open.
        if (!m_isWxHost && !hostWindowGone && m_pMainWindow != nullptr)
            Park();
        else
            DestroyWindows(m_pMainWindow);
    }
    m_title.clear();
    m_pFrame = nullptr;
    m_pMainWindow = nullptr;
    m_pSystemWindow = nullptr;
}

void CGuiEnv::DestroyWindows(CGuiWindow* pMainWindow)
{
    if (pMainWindow != nullptr)
        DestroyMainWindow(pMainWindow);
    GetEffect()->LogF(false, "CGuiEnv::close() windowCount=%d", GetWindowCount());
    m_pFrame->Close(); // tells the frame's listeners (event 21); the frame stays until deleted below
    CloseFrame();
}

void CGuiEnv::CloseFrame()
{
    if (m_isWxHost)
    {
        LogFrame("close() wxWidgetsHost");
        m_pFrame->Destroy();
        return;
    }
    LogFrame("close() normal host");
    // The host's window lives on: ours leaves it before it goes. Errors of a window the host destroyed first
    // are expected here and caught; so is the toolkit's debug note that the focus left a frame whose windows
    // were let go of then.
    const bool gone = guiplatform::IsNativeWindowGone(*m_pFrame);
    CX11ErrorTrap trap;
    guiplatform::ReleaseFromHostWindow(*m_pFrame);
    {
        std::optional<wxLogNull> quiet;
        if (gone)
            quiet.emplace();
        delete m_pFrame;
    }
    trap.Sync();
}

void CGuiEnv::Park()
{
    ParkMainWindow(m_pMainWindow);
    LogFrame("close() normal host, parked");
    guiplatform::ReleaseFromHostWindow(*m_pFrame);
    m_pParkedFrame = m_pFrame;
    m_pParkedMainWindow = m_pMainWindow;
}

bool CGuiEnv::UnparkInNativeWindow(void* parentWindow)
{
    if (m_pParkedFrame == nullptr)
        return false;
    std::string reason;
    if (!guiplatform::EmbedInHostWindow(*m_pParkedFrame, reinterpret_cast<std::uintptr_t>(parentWindow),
                                        reason))
    {
        GetEffect()->LogF(true, "CGuiEnv::open(%x) normal host, parked frame: %s", HexOf(parentWindow),
                          reason.c_str());
        return false;
    }
    m_pFrame = m_pParkedFrame;
    m_pMainWindow = m_pParkedMainWindow;
    m_pParkedFrame = nullptr;
    m_pParkedMainWindow = nullptr;
    LogFrame("open() normal host, unparked");
    return true;
}

void CGuiEnv::DiscardParked()
{
    if (m_pParkedFrame == nullptr)
        return;
    m_pFrame = m_pParkedFrame;
    CGuiWindow* mainWindow = m_pParkedMainWindow;
    m_pParkedFrame = nullptr;
    m_pParkedMainWindow = nullptr;
    DestroyWindows(mainWindow);
    m_pFrame = nullptr;
}

bool CGuiEnv::getRect(vst::ERect** rect)
{
    if (m_pMainWindow != nullptr)
    {
        const wxPoint position = m_pMainWindow->GetPosition();
        const wxSize size = m_pMainWindow->GetSize();
        m_rect = {static_cast<vst::int16>(position.y), static_cast<vst::int16>(position.x),
                  static_cast<vst::int16>(position.y + size.y), static_cast<vst::int16>(position.x + size.x)};
    }
    if (rect != nullptr)
        *rect = &m_rect;
    GetEffect()->VstLogF("<- VSTGUI::getRect(%x, %x, (%d, %d, %d, %d)) = %d", HexOf(rect), HexOf(&m_rect),
                         m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, 1);
    return true;
}

bool CGuiEnv::ForwardHostKey(const vst::VstKeyCode& keyCode, bool down)
{
    bool consumed = false;
    if (m_isOpen && m_pMainWindow != nullptr && keyCode.character != 0)
    {
        wxKeyEvent event(down ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
        event.m_keyCode = keyCode.character;
        event.m_uniChar = static_cast<wxChar>(keyCode.character);
        event.SetShiftDown((keyCode.modifier & 1) != 0);
        event.SetAltDown((keyCode.modifier & 2) != 0);
        event.SetControlDown((keyCode.modifier & 8) != 0);
        event.SetEventObject(m_pMainWindow);
        consumed = m_pMainWindow->GetEventHandler()->ProcessEvent(event);
    }
    GetEffect()->VstLogF("<- VSTGUI::%s(%d, %c, %c) = %d", down ? "onKeyDown" : "onKeyUp", keyCode.character,
                         keyCode.virt != 0 ? keyCode.virt : ' ',
                         keyCode.modifier != 0 ? keyCode.modifier : ' ', consumed ? 1 : 0);
    return consumed;
}

bool CGuiEnv::onKeyDown(vst::VstKeyCode& keyCode)
{
    return ForwardHostKey(keyCode, true);
}

// Hosts that hand keys to the editor send their releases too: without them a computer-keyboard note played
// through the host would hold until the keyboard window closes.
bool CGuiEnv::onKeyUp(vst::VstKeyCode& keyCode)
{
    return ForwardHostKey(keyCode, false);
}

bool CGuiEnv::setKnobMode(vst::int32 mode)
{
    m_knobMode = mode;
    return true;
}

void CGuiEnv::idle()
{
    if (!m_isWxHost)
        guiplatform::RunDueToolkitWork();
}

void CGuiEnv::Notify()
{
    if (!m_isOpen || m_pMainWindow == nullptr)
        return;
    QueueIncompatibleProgramWarning();
    // Messages raised inside host calls or on other threads since the last tick.
    GetUiServices()->ShowQueuedMessages();
    wxIdleEvent idleEvent;
    idleEvent.SetEventObject(m_pMainWindow);
    m_pMainWindow->GetEventHandler()->ProcessEvent(idleEvent);
    NotifyIdleListeners();
}

void CGuiEnv::QueueIncompatibleProgramWarning()
{
    CProgramMgr* programs = GetEffect()->GetProgramMgr();
    std::string caption;
    if (programs == nullptr || !programs->TakeIncompatibleWarning(caption))
        return;
    // The caption holds the program's name, which programs keep as Latin-1.
    GetUiServices()->ShowMessage(CProgramMgr::kIncompatibleText, Latin1ToWx(caption).utf8_string(),
                                 vmUiServices::kButtonOk | vmUiServices::kIconExclamation |
                                     vmUiServices::kStayOnTop);
}

void CGuiEnv::FocusFrame()
{
    if (!m_isOpen || m_pFrame == nullptr)
        return;
    if (m_isWxHost)
        m_pFrame->SetFocus();
    else
        guiplatform::TakeKeyboardFocus(*m_pFrame);
}
