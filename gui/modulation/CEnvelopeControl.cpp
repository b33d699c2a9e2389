#include "gui/modulation/CEnvelopeControl.h"

#include "engine/modulation/envelope/CEnvelope.h"
#include "gui/modulation/CEnvelopePainter.h"
#include "gui/modulation/ModulationControlSupport.h"

#include <wx/dcbuffer.h>

using namespace ModulationControlSupport;

CEnvelopeControl::CEnvelopeControl(CGuiWindow* pWindow, const wxPoint& position, const wxSize& size,
                                   CEnvelope& envelope)
    : CGuiControl(pWindow, position, size, kControlId), CGuiColorUser(ColourTableOf(pWindow)),
      CGuiIdleEventListener(GuiEnvOf(pWindow)), m_envelope(envelope), m_logic(envelope, m_state)
{
    m_logic.SetSize(size.GetWidth(), size.GetHeight());
    Bind(wxEVT_PAINT, &CEnvelopeControl::OnPaint, this);
    Bind(wxEVT_SIZE, &CEnvelopeControl::OnSize, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CEnvelopeControl::OnCaptureLost, this);
    BindMouse(this, &CEnvelopeControl::OnMouse, true);
    m_envelope.AttachView(this);
    m_envelope.LoadViews(this);
}

CEnvelopeControl::~CEnvelopeControl()
{
    if (HasCapture())
        ReleaseMouse();
    m_envelope.StoreViews(this);
    m_envelope.DetachView(this);
}

void CEnvelopeControl::OnModelChanged()
{
    RequestRepaint();
}

void CEnvelopeControl::SetModelEnabled(bool enabled)
{
    m_enabled.store(enabled, std::memory_order_release);
    RequestRepaint();
}

void CEnvelopeControl::OnColourChanged(int /*index*/, const wxColour& /*colour*/)
{
    Repaint();
}

void CEnvelopeControl::OnIdle()
{
    if (m_repaintPending.exchange(false, std::memory_order_acq_rel))
        Repaint();
}

void CEnvelopeControl::SetGridMode(int mode)
{
    m_state.SetGridMode(mode);
    Repaint();
}

void CEnvelopeControl::SetSnap(bool snap)
{
    m_state.SetSnap(snap);
}

void CEnvelopeControl::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    CGuiServices* env = GetControlGuiEnv();
    CEnvelopePainter::Paint(dc, m_logic, m_envelope, PaletteOf(env), SmallFontOf(env),
                            m_enabled.load(std::memory_order_acquire));
}

void CEnvelopeControl::OnSize(wxSizeEvent& event)
{
    m_logic.SetSize(event.GetSize().GetWidth(), event.GetSize().GetHeight());
    Repaint();
    event.Skip();
}

void CEnvelopeControl::OnMouse(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    if (event.LeftDown())
    {
        if (m_logic.Press(at.x, at.y, ModifiersOf(event)))
        {
            if (m_logic.GetDragMode() != CEnvelopeEditLogic::DragMode::None && !HasCapture())
                CaptureMouse();
            m_envelope.NotifyViews();
            Repaint();
        }
    }
    else if (event.Dragging() && HasCapture())
    {
        if (m_logic.Drag(at.x, at.y, ModifiersOf(event)))
        {
            m_envelope.NotifyViews();
            Repaint();
        }
    }
    else if (event.LeftUp())
        EndDrag();
    OnMouseEvent(event);
}

void CEnvelopeControl::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    EndDrag();
}

void CEnvelopeControl::EndDrag()
{
    if (HasCapture())
        ReleaseMouse();
    m_logic.Release();
    m_envelope.NotifyViews();
    Repaint();
}
