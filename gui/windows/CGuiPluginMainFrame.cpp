#include "gui/windows/CGuiPluginMainFrame.h"

#include "gui/env/CGuiServices.h"
#include "gui/env/vmUniqueList.h"
#include "gui/platform/NativeWindow.h"

namespace
{
// No caption, border or task-bar entry: the frame sits inside the host's window.
constexpr long kEmbeddedStyle = wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxCLIP_CHILDREN;
// A top-level window of its own that keeps the editor's fixed size: no resize border, no maximise box.
constexpr long kHostStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxCLIP_CHILDREN;
} // namespace

CGuiPluginMainFrame::CGuiPluginMainFrame(CGuiServices* pGuiEnv)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxDefaultSize, kEmbeddedStyle),
      CGuiIdleEventListener(nullptr), m_embedded(true), m_pGuiEnv(pGuiEnv)
{
    Bind(wxEVT_CLOSE_WINDOW, &CGuiPluginMainFrame::OnClose, this);
}

CGuiPluginMainFrame::CGuiPluginMainFrame(CGuiServices* pGuiEnv, wxWindow* parent, const wxString& title)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, kHostStyle, "frame"),
      CGuiIdleEventListener(nullptr), m_embedded(false), m_pGuiEnv(pGuiEnv)
{
    Bind(wxEVT_CLOSE_WINDOW, &CGuiPluginMainFrame::OnClose, this);
}

void CGuiPluginMainFrame::AddFloatingFrame(wxTopLevelWindow* frame)
{
    vmUniqueList::Add(m_floatingFrames, frame);
}

void CGuiPluginMainFrame::RemoveFloatingFrame(wxTopLevelWindow* frame)
{
    vmUniqueList::Remove(m_floatingFrames, frame);
}

wxPoint CGuiPluginMainFrame::GetScreenOrigin() const
{
    return guiplatform::ScreenPosition(*this);
}

bool CGuiPluginMainFrame::MayHaveMoved()
{
    // Inside a host's window the frame's own position never changes when the host's window moves: only the
    // server knows where it went.
    if (m_embedded)
        return true;
    const wxPoint toolkitPosition = GetPosition();
    if (!m_noPositionYet && toolkitPosition == m_toolkitPosition)
        return false;
    m_toolkitPosition = toolkitPosition;
    return true;
}

void CGuiPluginMainFrame::OnIdle()
{
    // Nothing follows the frame: the server is not asked (an embedded frame would ask it ten times a second).
    // The tick after the first floating frame comes takes where the frame is then.
    if (m_floatingFrames.empty())
    {
        m_noPositionYet = true;
        return;
    }
    if (!MayHaveMoved())
        return;
    const wxPoint position = GetScreenOrigin();
    if (m_noPositionYet)
    {
        m_lastPosition = position;
        m_noPositionYet = false;
        return;
    }
    if (position == m_lastPosition)
        return;
    const wxPoint moved = position - m_lastPosition;
    m_lastPosition = position;
    for (wxTopLevelWindow* frame : m_floatingFrames)
        guiplatform::MoveOnScreen(*frame, guiplatform::ScreenPosition(*frame) + moved);
}

void CGuiPluginMainFrame::OnClose(wxCloseEvent& /*event*/)
{
    // The owner (the editor environment) destroys the frame; here the windows inside only hear of it.
    Notify(kCloseEvent, 0, this);
}
