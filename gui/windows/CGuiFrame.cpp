/*
 * Keeps a floating frame tied to the editor frame and its tracker in step with where it lies. The
 * stored offset is relative to the editor frame: placement adds the editor's screen origin and
 * clamps, and each later move writes the difference back. Closing asks the listeners first, and
 * every way out passes through LeaveEditorFrame.
 */
#include "gui/windows/CGuiFrame.h"

#include "engine/core/params/CGuiPositionTracker.h"
#include "gui/env/CGuiServices.h"
#include "gui/platform/NativeWindow.h"
#include "gui/windows/CGuiPluginMainFrame.h"

#include <wx/display.h>

namespace
{
constexpr long kFloatingStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                                wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxWANTS_CHARS |
                                wxCLIP_CHILDREN;

wxSize ScreenSize()
{
    return wxDisplay(0u).GetGeometry().GetSize();
}

int ClampAxis(int position, int length, int screen)
{
    // With a screen of 1920, position 1800 and length 300 end at 2100, so the frame goes to 1920 -
    // 300 = 1620.
    if (position < 0)
        return 0;
    if (position + length > screen)
        return screen - length;
    return position;
}
} // namespace

CGuiFrame::CGuiFrame(CGuiServices* pGuiEnv, const wxString& title, const wxPoint& position,
                     const wxSize& size, vmEventListener* listener, CGuiPositionTracker* tracker)
    : wxMiniFrame(pGuiEnv->GetEditorFrame(), kFloatingFrameId, title, position, size, kFloatingStyle),
      m_pGuiEnv(pGuiEnv), m_pTracker(tracker), m_pEditorFrame(pGuiEnv->GetEditorFrame())
{
    AddListener(listener, -1);
    Bind(wxEVT_CLOSE_WINDOW, &CGuiFrame::OnClose, this);
    if (m_pEditorFrame != nullptr)
    {
        m_pEditorFrame->AddFloatingFrame(this);
        m_pEditorFrame->AddListener(this, -1);
        if (!pGuiEnv->IsWxHost())
            guiplatform::MakeTransientForHost(*this, *m_pEditorFrame);
    }
    if (m_pTracker != nullptr)
        PlaceFromTracker();
    // Bound after the first placement, so that moves handled during construction cannot overwrite
    // the stored offset before it is read.
    Bind(wxEVT_MOVE, &CGuiFrame::OnMove, this);
}

CGuiFrame::~CGuiFrame()
{
    LeaveEditorFrame();
}

void CGuiFrame::LeaveEditorFrame()
{
    // Destroy, the editor's close event and the destructor all come here; the pointer is cleared
    // after the first call, so later ones never touch an editor frame that may be gone.
    if (m_pEditorFrame == nullptr)
        return;
    m_pEditorFrame->RemoveFloatingFrame(this);
    m_pEditorFrame->RemoveListener(this);
    m_pEditorFrame = nullptr;
}

bool CGuiFrame::Destroy()
{
    LeaveEditorFrame();
    return wxMiniFrame::Destroy();
}

wxPoint CGuiFrame::ClampToScreen(const wxPoint& position, const wxSize& frameSize, const wxSize& screenSize)
{
    return wxPoint(ClampAxis(position.x, frameSize.x, screenSize.x),
                   ClampAxis(position.y, frameSize.y, screenSize.y));
}

void CGuiFrame::PlaceFromTracker()
{
    if (m_pTracker == nullptr)
        return;
    const wxPoint editor = m_pEditorFrame != nullptr ? m_pEditorFrame->GetScreenOrigin() : wxPoint(0, 0);
    int x = 0, y = 0;
    m_pTracker->GetPosition(x, y);
    // With the editor at x 1500 and a stored offset of 400, a frame 300 wide would start at 1900;
    // on a 1920 screen it is put at 1620 and the tracker gets 120.
    const wxPoint placed = ClampToScreen(editor + wxPoint(x, y), GetSize(), ScreenSize());
    guiplatform::MoveOnScreen(*this, placed);
    // After the move: the toolkit reports moves on its way, while the frame is not yet where it goes.
    m_pTracker->SetPosition(placed.x - editor.x, placed.y - editor.y);
}

int CGuiFrame::OnEvent(int event, int /*value*/, void* sender)
{
    if (event == CGuiPluginMainFrame::kCloseEvent && sender == m_pEditorFrame)
        LeaveEditorFrame();
    return 0;
}

void CGuiFrame::OnClose(wxCloseEvent& /*event*/)
{
    m_pGuiEnv->FocusFrame();
    // A floating window listening here destroys this frame itself and answers 1; only a result of
    // 0 leaves the frame to do it.
    if (Notify(CGuiPluginMainFrame::kCloseEvent, 0, this) == 0)
    {
        Hide();
        Destroy();
    }
}

void CGuiFrame::OnMove(wxMoveEvent& event)
{
    // Once the editor frame is left there is no origin to measure from, so the tracker keeps its
    // last offset.
    if (m_pTracker != nullptr && m_pEditorFrame != nullptr)
    {
        const wxPoint offset = guiplatform::ScreenPosition(*this) - m_pEditorFrame->GetScreenOrigin();
        m_pTracker->SetPosition(offset.x, offset.y);
    }
    event.Skip();
}
