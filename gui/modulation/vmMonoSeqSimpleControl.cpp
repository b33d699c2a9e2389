/*
 * Shows a sequencer's steps and lets the mouse edit them. A left press copies the steps from
 * m_data into m_logic, drags change that copy, and EndEdit writes it back when the logic reports
 * an edit to hand over. OnPaint draws from whichever of the two is current, and OnIdle catches
 * changes made elsewhere by comparing change counters.
 */
#include "gui/modulation/vmMonoSeqSimpleControl.h"

#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "gui/modulation/CStepEditPainter.h"
#include "gui/modulation/ModulationControlSupport.h"

#include <wx/dcbuffer.h>

using namespace ModulationControlSupport;

// The change counter is read here so that the first idle tick does not repaint for changes made
// before the control existed.
vmMonoSeqSimpleControl::vmMonoSeqSimpleControl(CGuiWindow* pWindow, const wxPoint& position,
                                               const wxSize& size, vmMonoSeqSimpleData& data)
    : CGuiControl(pWindow, position, size, kControlId), CGuiColorUser(ColourTableOf(pWindow)),
      CGuiIdleEventListener(GuiEnvOf(pWindow)), m_data(data),
      m_logic(StepEditGeometry::StepArea(size.GetWidth(), size.GetHeight())),
      m_seenChangeCount(data.GetChangeCount())
{
    Bind(wxEVT_PAINT, &vmMonoSeqSimpleControl::OnPaint, this);
    // wxWidgets requires a window that captures the mouse to handle the loss of that capture.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &vmMonoSeqSimpleControl::OnCaptureLost, this);
    BindMouse(this, &vmMonoSeqSimpleControl::OnMouse, true);
}

vmMonoSeqSimpleControl::~vmMonoSeqSimpleControl()
{
    // A window must not be destroyed while it still holds the mouse capture.
    if (HasCapture())
        ReleaseMouse();
}

int vmMonoSeqSimpleControl::GetLength() const
{
    return static_cast<int>(m_data.GetValue(vmMonoSeqSimpleData::kLengthId));
}

void vmMonoSeqSimpleControl::OnColourChanged(int /*index*/, const wxColour& /*colour*/)
{
    Repaint();
}

void vmMonoSeqSimpleControl::OnIdle()
{
    const unsigned count = m_data.GetChangeCount();
    // Tested for inequality, not order, so a counter that wraps around is still noticed.
    if (count == m_seenChangeCount)
        return;
    m_seenChangeCount = count;
    Repaint();
}

void vmMonoSeqSimpleControl::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    CGuiServices* env = GetControlGuiEnv();
    // While a drag runs the working copy is what the user sees; otherwise the data's own steps.
    float steps[StepEditGeometry::kStepCount];
    for (int i = 0; i < StepEditGeometry::kStepCount; ++i)
        steps[i] = m_logic.IsEditing() ? m_logic.GetSteps()[i] : m_data.GetStep(i);
    const wxSize size = GetClientSize();
    CStepEditPainter::Paint(dc, size.GetWidth(), size.GetHeight(), steps, GetLength(),
                            static_cast<int>(m_data.GetValue(vmMonoSeqSimpleData::kResolutionId)),
                            PaletteOf(env), SmallFontOf(env));
}

void vmMonoSeqSimpleControl::OnMouse(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    const GuiModifiers modifiers = ModifiersOf(event);
    if (event.LeftDown())
    {
        float steps[StepEditGeometry::kStepCount];
        for (int i = 0; i < StepEditGeometry::kStepCount; ++i)
            steps[i] = m_data.GetStep(i);
        // Reloaded at each press, so an edit starts from the data's present steps and not from
        // what an earlier drag left in the logic.
        m_logic.SetSteps(steps, GetLength());
        if (m_logic.Press(at.x, at.y, modifiers))
        {
            // The capture keeps drags and the release coming here when the pointer leaves the
            // control. It is taken only if the logic accepts the press.
            if (!HasCapture())
                CaptureMouse();
            Repaint();
        }
    }
    else if (event.Dragging() && HasCapture())
    {
        // Reached only with the capture held, so a drag that began in another window, or whose
        // press was refused, edits nothing.
        if (m_logic.Drag(at.x, at.y, modifiers))
            Repaint();
    }
    else if (event.LeftUp())
        EndEdit();
    // The base class gets the event in every case, including those the editor has already acted
    // on.
    OnMouseEvent(event);
}

void vmMonoSeqSimpleControl::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    EndEdit();
}

void vmMonoSeqSimpleControl::EndEdit()
{
    // Both a button release and a lost capture end here; in the second case the capture may
    // already be gone, hence the check.
    if (HasCapture())
        ReleaseMouse();
    // All 32 steps are written back, whatever the sequence's length. If Release answers false the
    // data stays untouched.
    if (m_logic.Release())
        m_data.SetSteps(m_logic.GetSteps(), StepEditGeometry::kStepCount);
    Repaint();
}
