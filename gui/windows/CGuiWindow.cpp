/*
 * Carries a panel from its creation to its delayed deletion by the toolkit. Each constructor ties
 * the window to the editor frame, binds its handlers and reports it to the environment; Destroy
 * detaches its controls, renderer and children, while the panel object lives on until its parent
 * or own frame is deleted. In between, m_destroyed makes OnEvent and OnControlMouseEvent ignore
 * what arrives. A close event first asks the listeners with event 31 and leads to Destroy only if
 * Notify gives 0.
 */
#include "gui/windows/CGuiWindow.h"

#include "gui/env/CGuiBackgroundRenderer.h"
#include "gui/env/CGuiServices.h"
#include "gui/env/vmUniqueList.h"
#include "gui/windows/CGuiFrame.h"
#include "gui/windows/CGuiPluginMainFrame.h"

#include <wx/dcclient.h>

#include <cstdint>
#include <cstdio>

namespace
{
constexpr long kPanelStyle = wxCLIP_CHILDREN | wxTAB_TRAVERSAL | wxWANTS_CHARS;
} // namespace

CGuiWindow::CGuiWindow(CGuiServices* pGuiEnv, const wxString& title, const wxPoint& position,
                       const wxSize& size)
    : wxPanel(pGuiEnv->GetEditorFrame(), wxID_ANY, position, size, kPanelStyle, title), m_pGuiEnv(pGuiEnv),
      m_title(title.utf8_str()), m_topLevel(true)
{
    SetLabel(title);
    ListenToEditorFrame(true);
    // The editor frame is as large as its main window, in a plain host as in a wxWidgets host.
    pGuiEnv->GetEditorFrame()->SetClientSize(size);
    BindEvents();
    // Matched by one OnWindowDestroyed, from Destroy or, if that never ran, from the destructor.
    m_pGuiEnv->OnWindowCreated();
}

// Runs while the wxPanel base is still being set up, hence static: the window is only passed on as
// a listener here, and its members must not be used yet.
wxWindow* CGuiWindow::MakeParent(CGuiWindow* parent, const wxString& title, const wxPoint& position,
                                 const wxSize& size, bool floating, CGuiWindow* window,
                                 CGuiPositionTracker* tracker)
{
    if (!floating)
        return parent;
    return new CGuiFrame(parent->GetGuiEnv(), title, position, size, window, tracker);
}

CGuiWindow::CGuiWindow(CGuiWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size,
                       bool floating, vmEventListener* listener, CGuiPositionTracker* tracker)
    : wxPanel(MakeParent(parent, title, position, size, floating, this, tracker), wxID_ANY,
              floating ? wxPoint(0, 0) : position, size, kPanelStyle, title),
      m_pGuiEnv(parent->GetGuiEnv()), m_title(title.utf8_str())
{
    AddListener(listener, -1);
    if (floating)
    {
        // The cast holds because MakeParent gives a floating window a new CGuiFrame as its parent.
        m_pOwnFrame = static_cast<CGuiFrame*>(GetParent());
        m_topLevel = true;
        m_ownRenderer = std::make_unique<CGuiBackgroundRenderer>();
        SetRenderer(m_ownRenderer.get());
        m_pOwnFrame->SetClientSize(size);
        // Placed again now that the caption is added to its size, so that it lies fully on the screen.
        m_pOwnFrame->PlaceFromTracker();
    }
    else
    {
        // Only embedded windows join the parent's list, so the parent's Destroy does not reach
        // floating ones; those hear the editor frame's close event themselves.
        m_pParentWindow = parent;
        parent->m_childWindows.push_back(this);
    }
    ListenToEditorFrame(true);
    BindEvents();
    m_pGuiEnv->OnWindowCreated();
}

CGuiWindow::~CGuiWindow()
{
    // The toolkit deletes the controls after this destructor: none may reach back into the window then.
    DetachParamControls();
    // After Destroy the renderer is already null, so a renderer deleted in the meantime is not
    // touched.
    if (m_pRenderer != nullptr)
        m_pRenderer->RemoveListener(this);
    if (!m_destroyed)
        m_pGuiEnv->OnWindowDestroyed();
}

void CGuiWindow::BindEvents()
{
    SetBackgroundStyle(wxBG_STYLE_PAINT); // the renderer paints everything: no erase, no flicker
    Bind(wxEVT_PAINT, &CGuiWindow::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CGuiWindow::OnMouseDown, this);
    Bind(wxEVT_MIDDLE_DOWN, &CGuiWindow::OnMouseDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CGuiWindow::OnMouseDown, this);
    Bind(wxEVT_KEY_DOWN, &CGuiWindow::OnKey, this);
    Bind(wxEVT_KEY_UP, &CGuiWindow::OnKey, this);
    Bind(wxEVT_CHAR, &CGuiWindow::OnKey, this);
}

void CGuiWindow::ListenToEditorFrame(bool listen)
{
    CGuiPluginMainFrame* frame = m_pGuiEnv->GetEditorFrame();
    if (frame == nullptr)
        return;
    if (listen)
        frame->AddListener(this, -1);
    else
        frame->RemoveListener(this);
}

void CGuiWindow::Log(const char* text, bool flush)
{
    char line[512];
    // A longer line is cut to 511 characters and the terminating null.
    std::snprintf(line, sizeof(line), "<GuiWindow %s %x %d>: %s", m_title.c_str(),
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_pGuiEnv)),
                  m_pGuiEnv->GetWindowCount(), text);
    m_pGuiEnv->Log(line, flush);
}

bool CGuiWindow::Destroy()
{
    if (m_destroyed)
        return true;
    // Reported before the line is logged, so that the count in it no longer includes this window.
    m_pGuiEnv->OnWindowDestroyed();
    char text[64];
    std::snprintf(text, sizeof(text), "Destroy... (now %d windows left)", m_pGuiEnv->GetWindowCount());
    Log(text);
    // Set before the calls below, so that an event or a second Destroy they cause does nothing,
    // and the destructor does not report the window again.
    m_destroyed = true;
    DetachParamControls();
    // A destroyed window paints no more: the toolkit may delete the panel after the environment and its
    // renderers are gone (a wxWidgets host deletes frames at its next idle time).
    SetRenderer(nullptr);
    for (CGuiWindow* child : m_childWindows)
        if (!child->IsDestroyed() && child->Notify(kGoingAwayEvent, 0, child) == 0)
            child->Destroy();
    m_childWindows.clear();
    if (m_pOwnFrame != nullptr)
    {
        ListenToEditorFrame(false);
        m_pOwnFrame->Hide();
        return m_pOwnFrame->Destroy(); // the panel goes with its frame
    }
    // The main window stays a listener of the editor frame; its OnEvent then answers 1 and does
    // nothing.
    if (this != m_pGuiEnv->GetMainWindow())
        ListenToEditorFrame(false);
    return true; // the panel itself goes with its parent
}

bool CGuiWindow::Show(bool show)
{
    // Without a frame of its own the window answers false: its visibility did not change.
    return m_pOwnFrame != nullptr && m_pOwnFrame->Show(show);
}

int CGuiWindow::OnEvent(int event, int /*value*/, void* /*sender*/)
{
    if (m_destroyed)
        return 1;
    // Comes from the editor frame or from the window's own floating frame; both are treated alike,
    // so the sender is not checked.
    if (event == CGuiPluginMainFrame::kCloseEvent)
    {
        if (Notify(kGoingAwayEvent, 0, this) == 0)
            Destroy();
        return 1;
    }
    if (event == CGuiBackgroundRenderer::kRepaintEvent)
    {
        Refresh(false);
        return 1;
    }
    return 0;
}

void CGuiWindow::SetBackgroundRenderer(int key)
{
    CGuiBackgroundRenderer* renderer = m_pGuiEnv->FindBackgroundRenderer(key);
    if (renderer == nullptr)
        renderer = m_pGuiEnv->FindBackgroundRenderer(0);
    // If key 0 is not there either, the current renderer stays.
    if (renderer != nullptr)
        SetRenderer(renderer);
}

void CGuiWindow::SetRenderer(CGuiBackgroundRenderer* renderer)
{
    // The listener is removed before m_ownRenderer is reset: the old renderer may be that very
    // object, and would be deleted by then.
    if (m_pRenderer != nullptr && m_pRenderer != renderer)
        m_pRenderer->RemoveListener(this);
    if (m_ownRenderer != nullptr && m_ownRenderer.get() != renderer)
        m_ownRenderer.reset();
    m_pRenderer = renderer;
    if (m_pRenderer != nullptr)
        m_pRenderer->AddListener(this, -1);
    Refresh(false);
}

wxPoint CGuiWindow::GetOffset() const
{
    if (m_topLevel)
        return GetPosition();
    // Positions add up to the top-level window: a window at (5, 7) in one at (10, 20), in a main
    // window at (0, 0), gives (15, 27).
    if (m_pParentWindow != nullptr)
        return GetPosition() + m_pParentWindow->GetOffset();
    return wxPoint(0, 0);
}

void CGuiWindow::OnPaint(wxPaintEvent& /*event*/)
{
    // The toolkit wants a wxPaintDC made in every paint handler, even when there is no renderer
    // and nothing is drawn.
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (m_pRenderer != nullptr)
        m_pRenderer->Paint(dc, GetPosition(), size, GetOffset());
    if (m_frameLine)
    {
        dc.SetPen(*wxLIGHT_GREY_PEN);
        // The transparent brush leaves the painted background visible inside the outline.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, size.x, size.y);
    }
}

void CGuiWindow::OnMouseDown(wxMouseEvent& event)
{
    // A reparented editor gets no keyboard focus by itself: it takes it on a click, never on open.
    m_pGuiEnv->FocusFrame();
    SetFocusIgnoringChildren(); // and within the frame, the window clicked (not its first control)
    NotifyPress(event);
    event.Skip();
}

void CGuiWindow::NotifyPress(const wxMouseEvent& event)
{
    // Controls may hand in other mouse events through OnControlMouseEvent; only presses go on to
    // the listeners.
    if (!event.ButtonDown())
        return;
    const int windowEvent = event.LeftDown()     ? kLeftDownEvent
                            : event.MiddleDown() ? kMiddleDownEvent
                                                 : kRightDownEvent;
    Notify(windowEvent, 0, this);
}

void CGuiWindow::OnControlMouseEvent(wxMouseEvent& event)
{
    // Controls can outlive Destroy until the toolkit deletes the panel, so their late events end
    // here.
    if (m_destroyed)
        return;
    m_pGuiEnv->FocusFrame();
    NotifyPress(event);
}

void CGuiWindow::AddParamControl(CGuiParamControl* pControl, DetachParamControl detach)
{
    m_detachParamControl = detach;
    vmUniqueList::Add(m_paramControls, pControl);
}

void CGuiWindow::RemoveParamControl(CGuiParamControl* pControl)
{
    vmUniqueList::Remove(m_paramControls, pControl);
}

void CGuiWindow::DetachParamControls()
{
    // Detach leaves this list as well: work on a copy.
    const std::vector<CGuiParamControl*> controls = m_paramControls;
    // The function is stored before a control enters the list, so it is set whenever this loop has
    // something to do.
    for (CGuiParamControl* control : controls)
        m_detachParamControl(control);
    m_paramControls.clear();
}

void CGuiWindow::OnKey(wxKeyEvent& event)
{
    const wxEventType type = event.GetEventType();
    // The longest text, "CGuiWindow::OnKeyDown(" with an 11-character number and the bracket,
    // takes 34 characters, so 48 is enough.
    char text[48];
    std::snprintf(text, sizeof(text), "CGuiWindow::%s(%d)",
                  type == wxEVT_CHAR     ? "OnChar"
                  : type == wxEVT_KEY_UP ? "OnKeyUp"
                                         : "OnKeyDown",
                  event.GetKeyCode());
    Log(text);
    // Key down, key up and character events are all forwarded; the type is told apart only for the
    // log.
    m_pGuiEnv->ForwardComputerKey(event);
}
