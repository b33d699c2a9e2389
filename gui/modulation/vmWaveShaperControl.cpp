/*
 * Draws a wave shaper's transfer curve; it offers no editing of its own. OnIdle compares the
 * shaper's curve counter with the last one seen and asks for a repaint when they differ, and
 * OnPaint then reads the table afresh, so no curve is kept between paints.
 */
#include "gui/modulation/vmWaveShaperControl.h"

#include "engine/modulation/shaper/vmWaveShaper.h"
#include "gui/modulation/CShaperCurvePainter.h"
#include "gui/modulation/ModulationControlSupport.h"
#include "gui/modulation/logic/CurvePoints.h"

#include <wx/dcbuffer.h>

using namespace ModulationControlSupport;

vmWaveShaperControl::vmWaveShaperControl(CGuiWindow* pWindow, const wxPoint& position, const wxSize& size,
                                         vmWaveShaper& shaper)
    : CGuiControl(pWindow, position, size, kControlId), CGuiColorUser(ColourTableOf(pWindow)),
      CGuiIdleEventListener(GuiEnvOf(pWindow)), m_shaper(shaper),
      m_seenCurveCount(shaper.GetCurveChangeCount())
{
    Bind(wxEVT_PAINT, &vmWaveShaperControl::OnPaint, this);
    BindMouse(this, &vmWaveShaperControl::OnMouse, false);
}

void vmWaveShaperControl::OnColourChanged(int /*index*/, const wxColour& /*colour*/)
{
    Repaint();
}

void vmWaveShaperControl::OnIdle()
{
    const unsigned count = m_shaper.GetCurveChangeCount();
    if (count == m_seenCurveCount)
        return;
    m_seenCurveCount = count;
    Repaint();
}

void vmWaveShaperControl::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    std::vector<GuiPoint> curve;
    // Only the conversion to points happens inside the callback, which keeps the time under the
    // rebuild lock short. The table pointer must not be kept beyond it; the drawing below uses the
    // points alone.
    m_shaper.ReadTable(
        [&](const float* table) {
            curve =
                CurvePoints::ShaperCurve(table, vmWaveShaper::kHalfSize, size.GetWidth(), size.GetHeight());
        });
    CShaperCurvePainter::Paint(dc, size.GetWidth(), size.GetHeight(), curve, PaletteOf(GetControlGuiEnv()));
}

void vmWaveShaperControl::OnMouse(wxMouseEvent& event)
{
    // Mouse events are just passed on to the base class.
    OnMouseEvent(event);
}
