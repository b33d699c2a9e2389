/*
 * Paints the envelope editor in layers from back to front, so that a later layer covers an earlier
 * one: surface and rulers, grid, markers, curve, points. Nothing is kept between calls. Marker
 * times and the curve's end are read from the playback parameters and the points from the
 * envelope's curve at the moment of painting. The layers share the wxDC, so each sets the pen, and
 * the brush for filled shapes, that it needs instead of relying on what the previous one left.
 */
#include "gui/modulation/CEnvelopePainter.h"

#include "engine/modulation/envelope/CEnvelope.h"
#include "gui/modulation/ModulationPalette.h"
#include "gui/modulation/WxGeometry.h"
#include "gui/modulation/logic/CEnvelopeEditLogic.h"

#include <wx/dc.h>

#include <vector>

using namespace EnvelopeGeometry;

// The order of the calls is the stacking order. The surface's outline is drawn before the clipping
// region is set, and the region leaves out that one-pixel border: for a frame 655 wide it spans
// columns 1 to 653, so the curve cannot overwrite columns 0 and 654.
void CEnvelopePainter::Paint(wxDC& dc, const CEnvelopeEditLogic& logic, CEnvelope& envelope,
                             const ModulationPalette& palette, const wxFont* font, bool enabled)
{
    UseCrispPixels(dc);
    const Frame frame = logic.GetFrame();
    dc.SetPen(wxPen(palette.outline));
    dc.SetBrush(wxBrush(palette.surface));
    dc.DrawRectangle(0, 0, frame.width, frame.height);
    // The rulers are plain fills; with the outline pen still selected they would get borders of
    // their own.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(palette.ruler));
    dc.DrawRectangle(ToWxRect(TopRuler(frame)));
    dc.DrawRectangle(ToWxRect(BottomRuler(frame)));
    // Nothing of the curve spills over the frame, whatever the zoom and scroll.
    dc.SetClippingRegion(1, 1, frame.width - 2, frame.height - 2);
    PaintGrid(dc, logic, palette, font);
    // A disabled envelope also draws the outlines of its points in the grid's colour, since
    // PaintPoints gets the curve's colour.
    const wxColour& markerColour = enabled ? palette.marker : palette.grid;
    const wxColour& curveColour = enabled ? palette.curve : palette.grid;
    PaintMarkers(dc, logic, envelope, markerColour);
    PaintCurve(dc, logic, envelope, curveColour);
    PaintPoints(dc, logic, envelope, curveColour, palette.surface);
    // The region would otherwise stay on the caller's dc and cut off whatever it draws next.
    dc.DestroyClippingRegion();
}

void CEnvelopePainter::PaintGrid(wxDC& dc, const CEnvelopeEditLogic& logic, const ModulationPalette& palette,
                                 const wxFont* font)
{
    const Frame frame = logic.GetFrame();
    const GuiRect area = CurveArea(frame);
    const GridPens pens = PrepareGrid(dc, palette, font);
    for (const GridLine& line : logic.GetGridLines())
    {
        dc.SetPen(line.beat ? pens.solid : pens.dotted);
        // wxWidgets leaves out a line's end point, so with area.y 10 and a height of 80 the line
        // covers rows 10 to 89, just the curve area.
        dc.DrawLine(line.x, area.y, line.x, area.y + area.height);
        if (line.beat && font != nullptr)
            dc.DrawText(wxString::Format("%dq", line.beatNumber), line.x + 1, 0);
    }
}

void CEnvelopePainter::PaintMarkers(wxDC& dc, const CEnvelopeEditLogic& logic, CEnvelope& envelope,
                                    const wxColour& colour)
{
    const Frame frame = logic.GetFrame();
    const GuiRect area = CurveArea(frame);
    const CEnvelopePlayback& playback = envelope.GetPlayback();
    dc.SetPen(wxPen(colour));
    dc.SetBrush(wxBrush(colour));
    struct Marker
    {
        float time;
        GuiRect handle;
        bool pointsRight;
    };
    const float loopStart = playback.pLoopStart->GetValue();
    const float relStart = playback.pRelStart->GetValue();
    // The handles come from the same time values as the lines, which keeps line and triangle
    // together. The flag tells on which side of its line the handle lies.
    const Marker markers[] = {{loopStart, LoopStartHandle(frame, loopStart), false},
                              {relStart, RelStartHandle(frame, relStart), true}};
    for (const Marker& marker : markers)
    {
        const int x = TimeToX(frame, marker.time);
        dc.DrawLine(x, area.y, x, area.y + area.height);
        // A small triangle in the bottom ruler, pointing away from the line towards the handle's side.
        const int tip = marker.pointsRight ? marker.handle.x + marker.handle.width - 1 : marker.handle.x;
        // The base stands on the marker's line, one pixel inside the handle at top and bottom. A
        // handle at y 100 with height 10 gives base corners at 101 and 108 and the tip at 105.
        const wxPoint triangle[] = {{x, marker.handle.y + 1},
                                    {x, marker.handle.y + marker.handle.height - 2},
                                    {tip, marker.handle.y + marker.handle.height / 2}};
        dc.DrawPolygon(3, triangle);
    }
}

void CEnvelopePainter::PaintCurve(wxDC& dc, const CEnvelopeEditLogic& logic, CEnvelope& envelope,
                                  const wxColour& colour)
{
    std::vector<wxPoint> points = ToWxPoints(
        CurvePolyline(logic.GetFrame(), envelope.GetPlayback(), envelope.GetPlayback().pEnvEnd->GetValue()));
    // A line needs two points, so a shorter polyline draws nothing.
    if (points.size() < 2)
        return;
    dc.SetPen(wxPen(colour));
    dc.DrawLines(static_cast<int>(points.size()), points.data());
}

void CEnvelopePainter::PaintPoints(wxDC& dc, const CEnvelopeEditLogic& logic, CEnvelope& envelope,
                                   const wxColour& outline, const wxColour& fill)
{
    const Frame frame = logic.GetFrame();
    const CEnvelopeDescSpline& curve = envelope.GetCurve();
    dc.SetPen(wxPen(outline));
    dc.SetBrush(wxBrush(fill));
    // Last to first, so that the first point, which a click prefers, lies on top.
    for (int i = curve.GetPointCount() - 1; i >= 0; --i)
    {
        const CEvlSplinePoint* point = curve.GetPoint(i);
        const wxRect rect = ToWxRect(PointRect(frame, point->m_time, point->m_level));
        if (point->m_kind == CEvlSplinePoint::kCurve)
            dc.DrawEllipse(rect);
        else
            dc.DrawRectangle(rect);
    }
}
