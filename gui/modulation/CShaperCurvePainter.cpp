/*
 * Draws a shaper's curve over its two centre lines, from points computed beforehand.
 */
#include "gui/modulation/CShaperCurvePainter.h"

#include "gui/modulation/ModulationPalette.h"
#include "gui/modulation/WxGeometry.h"

#include <wx/dc.h>

void CShaperCurvePainter::Paint(wxDC& dc, int width, int height, const std::vector<GuiPoint>& curve,
                                const ModulationPalette& palette)
{
    UseCrispPixels(dc);
    dc.SetPen(wxPen(palette.outline));
    dc.SetBrush(wxBrush(palette.surface));
    dc.DrawRectangle(0, 0, width, height);
    dc.SetPen(wxPen(palette.displayGrid));
    // At a size of 98 by 98 the axes lie at y 49 and x 48.
    dc.DrawLine(1, height / 2, width - 1, height / 2);
    dc.DrawLine(width / 2 - 1, 1, width / 2 - 1, height - 1);
    const std::vector<wxPoint> points = ToWxPoints(curve);
    if (points.empty())
        return;
    dc.SetPen(wxPen(palette.curve));
    // Drawing both end points separately also makes a curve of one point visible, for which
    // DrawLines is skipped.
    dc.DrawPoint(points.front());
    if (points.size() > 1)
        dc.DrawLines(static_cast<int>(points.size()), points.data());
    dc.DrawPoint(points.back());
}
