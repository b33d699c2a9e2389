/*
 * Keeps at most one window alive and carries it through opening, closing and toggling. OpenWindow
 * builds it and gives the manager to it as listener; every later close outside the destructor runs
 * through CloseOpenWindow, whichever of CloseWindow, ToggleWindow or OnEvent asked for it. The
 * flag m_closedByUser is the only memory between windows, and ReopenWindow acts on it. Init should
 * come before the first opening, since the tracker and the floating flag are read when the window
 * is built.
 */
#include "gui/windows/CGuiWindowMgr.h"

#include "engine/core/params/CGuiPositionTracker.h"
#include "gui/env/CGuiServices.h"
#include "gui/windows/CGuiWindow.h"

CGuiWindowMgr::CGuiWindowMgr(const wxString& title, const wxSize& size, int rendererKey)
    : m_title(title), m_rendererKey(rendererKey), m_size(size)
{
}

CGuiWindowMgr::~CGuiWindowMgr()
{
    if (m_pWindow == nullptr)
        return;
    m_closedByUser = false;
    // Qualified calls state what virtual dispatch would do here anyway: overrides in a derived
    // class no longer run, so that class must do its own close work in its own destructor.
    CGuiWindowMgr::OnWindowClose(m_pWindow, false); // a derived manager is gone by now
    CGuiWindowMgr::DestroyWindow(m_pWindow);
    m_pWindow = nullptr;
}

void CGuiWindowMgr::Init(CParamContainer* container, bool floating, CGuiPositionTracker* tracker,
                         const wxPoint& controlOrigin)
{
    m_pContainer = container;
    m_floating = floating;
    m_pTracker = tracker;
    m_controlOrigin = controlOrigin;
}

void CGuiWindowMgr::OpenWindow(CGuiWindow* parent, const wxPoint& position)
{
    if (m_pWindow != nullptr || parent == nullptr)
        return;
    const wxString title = wxString::FromUTF8(parent->GetGuiEnv()->GetTitle()) + " - " + m_title;
    wxPoint placed = position;
    // The tracker is given both coordinates to overwrite, so with a tracker the caller's position
    // is just the starting value.
    if (m_pTracker != nullptr)
        m_pTracker->GetPosition(placed.x, placed.y);
    m_pWindow = CreateWindow(parent, title, placed);
    m_closedByUser = false;
    OnWindowCreated(m_pWindow);
    m_pWindow->Show(true);
}

void CGuiWindowMgr::CloseOpenWindow(bool closedByUser)
{
    // The member is cleared before the hook and the destruction, so an event arriving from the
    // dying window fails the test in OnEvent and cannot close it twice.
    CGuiWindow* window = m_pWindow;
    m_pWindow = nullptr;
    m_closedByUser = closedByUser;
    OnWindowClose(window, closedByUser);
    DestroyWindow(window);
}

void CGuiWindowMgr::CloseWindow()
{
    if (m_pWindow != nullptr)
        CloseOpenWindow(false);
}

void CGuiWindowMgr::ToggleWindow(CGuiWindow* parent)
{
    if (m_pWindow == nullptr)
    {
        OpenWindow(parent, wxPoint(0, 0));
        // Matters when OpenWindow returned early for a null parent: the wish to have the window
        // open is kept for the next ReopenWindow.
        m_closedByUser = false;
        return;
    }
    CloseOpenWindow(false);
    // Set after the close, so OnWindowClose is told false while ReopenWindow still leaves the
    // window closed.
    m_closedByUser = true;
}

void CGuiWindowMgr::ReopenWindow(CGuiWindow* parent)
{
    if (!m_closedByUser)
        OpenWindow(parent, wxPoint(0, 0));
}

int CGuiWindowMgr::OnEvent(int event, int /*value*/, void* sender)
{
    if (event != CGuiWindow::kGoingAwayEvent || m_pWindow == nullptr || sender != m_pWindow)
        return 0;
    CloseOpenWindow(true);
    return 1;
}

CGuiWindow* CGuiWindowMgr::CreateWindow(CGuiWindow* parent, const wxString& title, const wxPoint& position)
{
    auto* window = new CGuiWindow(parent, title, position, m_size, m_floating, this, m_pTracker);
    if (m_rendererKey >= 0)
        window->SetBackgroundRenderer(m_rendererKey);
    return window;
}

void CGuiWindowMgr::DestroyWindow(CGuiWindow* window)
{
    // Unhooked first, so that destroying the window sends this manager no further events.
    window->RemoveListener(this);
    window->Destroy();
}
