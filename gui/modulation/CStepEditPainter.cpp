/*
 * Paints the step editor in layers, ruler-coloured background, active columns, beat lines and
 * bars, each over the one before, with positions from StepEditGeometry and no state kept between
 * calls.
 */
#include "gui/modulation/CStepEditPainter.h"

#include "gui/modulation/ModulationPalette.h"
#include "gui/modulation/WxGeometry.h"
#include "gui/modulation/logic/StepEditGeometry.h"

#include <wx/dc.h>

using namespace StepEditGeometry;

void CStepEditPainter::Paint(wxDC& dc, int width, int height, const float* steps, int length, int resolution,
                             const ModulationPalette& palette, const wxFont* font)
{
    UseCrispPixels(dc);
    const GuiRect area = StepArea(width, height);
    dc.SetPen(wxPen(palette.outline));
    dc.SetBrush(wxBrush(palette.ruler));
    dc.DrawRectangle(0, 0, width, height);
    dc.SetPen(wxPen(palette.surface));
    dc.SetBrush(wxBrush(palette.surface));
    // The surface spans only length columns, so whatever lies to the right of the sequence's end
    // keeps the ruler colour.
    dc.DrawRectangle(area.x, area.y, length * kColumnWidth, area.height);

    const GridPens pens = PrepareGrid(dc, palette, font);
    for (const BeatLine& line : BeatLines(area, length, resolution))
    {
        dc.SetPen(line.beat ? pens.solid : pens.dotted);
        if (line.labelled && font != nullptr)
            dc.DrawText(wxString::Format("%dq", line.beatNumber), line.x + 1, 0);
        dc.DrawLine(line.x, area.y, line.x, area.y + area.height);
    }

    // The last beat line's pen is still selected here and would frame the bars.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(palette.curve));
    for (const StepBar& bar : Bars(area, steps, length))
        dc.DrawRectangle(ToWxRect(bar.rect));
}
