/*
 * Turns mouse presses and drags into host edits and paints the bar, mark and text. OnMouse sorts
 * the events: a press opens a host edit, movement adds to a normalised value held in m_dragValue,
 * and the button-up, the next press or a lost capture closes the edit. These paths share
 * m_editOpen, which lets at most one end follow each begin. The bar is drawn from the shown value,
 * not from m_dragValue.
 */
#include "gui/controls/CGuiParamGauge.h"

#include "engine/core/params/CParameter.h"
#include "engine/instance/CAEEnv.h"
#include "gui/controls/GuiControlDrawing.h"
#include "gui/env/CGuiServices.h"
#include "gui/windows/CGuiWindow.h"

#include <algorithm>

CGuiParamGauge::CGuiParamGauge(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                               const wxSize& size)
    : CGuiParamValueControl(pWindow, pParameter, position, size), m_bar(size.x, size.y)
{
    for (const auto type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN})
        wxControl::Bind(type, &CGuiParamGauge::OnMouse, this);
    wxControl::Bind(wxEVT_MOUSE_CAPTURE_LOST, &CGuiParamGauge::OnCaptureLost, this);
}

void CGuiParamGauge::SetTextOnly(bool textOnly)
{
    m_textOnly = textOnly;
    Redraw();
}

// ---- Painting ------------------------------------------------------------------------------------------

int CGuiParamGauge::GetBarLength() const
{
    CParameter* parameter = GetParameter();
    const float range = GetMaximum() - GetMinimum();
    // An empty range would divide by zero below.
    if (parameter == nullptr || range <= 0.0f)
        return 0;
    const float value = std::clamp(GetShownValue(), GetMinimum(), GetMaximum());
    // Rounds down to whole pixels: 2.5 in a range of 0 to 10 on a bar 80 wide gives 20.
    return static_cast<int>((value - GetMinimum()) * static_cast<float>(m_bar.GetWidth()) / range);
}

void CGuiParamGauge::DrawControllerMark(wxDC& dc, const wxColour& colour) const
{
    // A small left-pointing triangle: columns 5, 4, 3, 2 of heights 1, 3, 5, 7 around the centre.
    const int c = m_bar.GetHeight() / 2;
    for (int step = 0; step < 4; ++step)
        guidraw::VerticalRun(dc, colour, 5 - step, c - step, c + step + 1);
}

void CGuiParamGauge::Draw(wxDC& dc)
{
    PaintBackground(dc);
    CGuiServices* env = GetControlGuiEnv();
    if (!m_textOnly)
        m_bar.Draw(dc, guidraw::PaletteColour(env, GetBarColourIndex()), GetBarLength());
    const wxColour textColour = guidraw::PaletteColour(env, GetTextColourIndex());
    // The lowest bit is set in states 1, 3 and 5, so the mark also shows in the controller-number
    // state.
    if ((GetMidiState() & 1) != 0)
        DrawControllerMark(dc, textColour);
    guidraw::CentredSmallText(dc, env, GetText(), GetTextArea(), textColour);
}

// ---- Mouse ---------------------------------------------------------------------------------------------

void CGuiParamGauge::OnMouse(wxMouseEvent& event)
{
    if (GetParameter() != nullptr)
    {
        if (event.LeftDown())
            OnLeftDown(event);
        else if (event.Dragging() && m_dragging && event.LeftIsDown())
            OnDrag(event);
        else if (event.LeftUp())
            EndGesture();
    }
    OnMouseEvent(event);
}

void CGuiParamGauge::OnLeftDown(const wxMouseEvent& event)
{
    CParameter* parameter = GetParameter();
    // A press while a gesture is still open (its button-up went elsewhere) closes that one first.
    EndGesture();
    // Opened before the modifiers are looked at, so MIDI learn and reset are host edits too; they
    // return without capturing the mouse, and the button-up or the next press closes them.
    BeginHostEdit();
    if (event.AltDown())
    {
        ToggleParameterMidiLearn();
        Redraw();
        return;
    }
    if (event.ControlDown())
    {
        if (CModuleEnv* env = parameter->GetEnv())
            env->RequestMidiFromEditor(parameter, CEditorParameterChanges::EMidiRequest::kUnbind);
        else
            parameter->ResetToDefault();
        SetAutomated(parameter->ValueToNormalised(parameter->GetDefault()));
        Redraw();
        return;
    }
    // The running value starts from the shown one and is not re-read during the drag, so small
    // steps add up even if the parameter rounds them.
    m_dragValue = parameter->ValueToNormalised(GetShownValue());
    m_lastPosition = event.GetPosition();
    m_dragging = true;
    if (!HasCapture())
        CaptureMouse();
}

void CGuiParamGauge::OnDrag(const wxMouseEvent& event)
{
    // Right and up both increase.
    const wxPoint position = event.GetPosition();
    // Moving from (10, 20) to (14, 17) gives 4 + 3 = 7, which is 0.035 of the range, or about
    // 0.012 with Shift. Each event counts from the last one, so Shift can change in mid-drag
    // without a jump.
    const int delta = (position.x - m_lastPosition.x) + (m_lastPosition.y - position.y);
    m_lastPosition = position;
    const double step = event.ShiftDown() ? kFineDragStep : kDragStep;
    // Clamped here, so that a movement back from beyond an end takes effect at once.
    m_dragValue = std::clamp(m_dragValue + delta * step, 0.0, 1.0);
    SetAutomated(static_cast<float>(m_dragValue));
    Redraw();
}

void CGuiParamGauge::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    // Another window took the mouse: the button-up will not come here, so the gesture ends now.
    m_dragging = false;
    // No ReleaseMouse here: the capture is already gone.
    EndHostEdit();
}

void CGuiParamGauge::EndGesture()
{
    m_dragging = false;
    if (HasCapture())
        ReleaseMouse();
    EndHostEdit();
}

void CGuiParamGauge::BeginHostEdit()
{
    CGuiServices* env = GetControlGuiEnv();
    // Kept so that EndEdit names the same index as BeginEdit, even if the control is bound to
    // another parameter meanwhile. A negative index opens the edit without telling the host.
    m_editIndex = GetParameter()->GetAutomatableIndex();
    m_editOpen = true;
    if (env != nullptr && m_editIndex >= 0)
        env->GetEffect()->BeginEdit(m_editIndex);
}

void CGuiParamGauge::EndHostEdit()
{
    if (!m_editOpen)
        return;
    m_editOpen = false;
    CGuiServices* env = GetControlGuiEnv();
    if (env != nullptr && m_editIndex >= 0)
        env->GetEffect()->EndEdit(m_editIndex);
}

void CGuiParamGauge::SetAutomated(float normalised)
{
    CGuiServices* env = GetControlGuiEnv();
    if (env != nullptr)
        env->GetEffect()->SetParameterAutomated(GetParameter(), normalised);
    else
        GetParameter()->SetNormalisedValue(normalised);
}
