/*
 * Turns presses, motion and releases into edits of the envelope's curve, its two markers or the
 * view. Press chooses the drag mode, Drag dispatches on it and Release clears it. Point edits end
 * in CurveEdited, markers are set as parameter values, and panning and zooming touch only the view
 * state. Pixels are converted through a frame taken from the current view state, so hit tests and
 * drags follow zoom and scroll.
 */
#include "gui/modulation/logic/CEnvelopeEditLogic.h"

#include "engine/instance/CAEEnv.h"
#include "engine/modulation/envelope/CEnvelope.h"
#include "engine/modulation/envelope/CEnvelopeViewState.h"

#include <algorithm>

using namespace EnvelopeGeometry;

EnvelopeGeometry::Frame CEnvelopeEditLogic::GetFrame() const
{
    const CEnvelopeViewState::Values values = m_state.GetValues();
    return {m_width, m_height, values.zoom, values.scroll};
}

std::vector<GridLine> CEnvelopeEditLogic::GetGridLines() const
{
    const CEnvelopeViewState::Values values = m_state.GetValues();
    // With no lines SnapTime has nothing to match, so snapping has no effect while the grid is
    // off.
    if (!values.gridOn)
        return {};
    return GridLines({m_width, m_height, values.zoom, values.scroll}, values.gridStep, values.divisions);
}

float CEnvelopeEditLogic::SnappedTime(int x) const
{
    const float time = XToTime(GetFrame(), x);
    return m_state.IsSnapOn() ? SnapTime(GetGridLines(), x, time) : time;
}

int CEnvelopeEditLogic::HitPoint(int x, int y) const
{
    const CEnvelopeDescSpline& curve = m_envelope.GetCurve();
    const Frame frame = GetFrame();
    // The first point is drawn on top (points are painted last to first), so it wins a tie.
    for (int i = 0; i < curve.GetPointCount(); ++i)
    {
        const CEvlSplinePoint* point = curve.GetPoint(i);
        if (PointRect(frame, point->m_time, point->m_level).Contains(x, y))
            return i;
    }
    return -1;
}

bool CEnvelopeEditLogic::Press(int x, int y, const GuiModifiers& modifiers)
{
    m_mode = DragMode::None;
    m_point = -1;
    const Frame frame = GetFrame();
    // The curve's click area is tested first, so wherever it reaches into a ruler the press goes
    // to the curve.
    if (CurveClickArea(frame).Contains(x, y))
        return PressCurve(x, y, modifiers);
    if (TopRuler(frame).Contains(x, y))
    {
        m_mode = DragMode::PanZoom;
        m_state.SetLastX(x);
        return true;
    }
    if (BottomRuler(frame).Contains(x, y))
        return PressBottomRuler(x, y);
    return false;
}

bool CEnvelopeEditLogic::PressCurve(int x, int y, const GuiModifiers& modifiers)
{
    CEnvelopeDescSpline& curve = m_envelope.GetCurve();
    const int hit = HitPoint(x, y);
    const int last = curve.GetPointCount() - 1;
    if (modifiers.control)
    {
        // Refuses a miss (-1) as well as the first and last points, so the curve keeps both ends.
        // A removal returns true without starting a drag.
        if (hit <= 0 || hit >= last)
            return false;
        curve.RemovePoint(curve.GetPoint(hit));
        CurveEdited();
        return true;
    }
    if (hit < 0)
    {
        const int kind = modifiers.alt ? CEvlSplinePoint::kCurve : CEvlSplinePoint::kCorner;
        CEvlSplinePoint* inserted = curve.InsertPoint(SnappedTime(x), YToLevel(GetFrame(), y), kind);
        if (inserted == nullptr)
            return false;
        CurveEdited();
        // The value of last predates the insertion, so the search runs one index further. The new
        // point is found by its address because its index depends on where its time fell.
        for (int i = 0; i <= last + 1; ++i)
        {
            if (curve.GetPoint(i) == inserted)
                StartPointDrag(i);
        }
        return true;
    }
    // The first point stays where the envelope starts.
    if (hit == 0)
        return false;
    // Alt toggles the kind of inner points only; on the last point it is ignored and the drag
    // starts as usual.
    if (modifiers.alt && hit < last)
    {
        CEvlSplinePoint* point = curve.GetPoint(hit);
        point->m_kind =
            point->m_kind == CEvlSplinePoint::kCurve ? CEvlSplinePoint::kCorner : CEvlSplinePoint::kCurve;
        CurveEdited();
    }
    StartPointDrag(hit);
    return true;
}

bool CEnvelopeEditLogic::PressBottomRuler(int x, int y)
{
    const Frame frame = GetFrame();
    const CEnvelopePlayback& playback = m_envelope.GetPlayback();
    if (LoopStartHandle(frame, playback.pLoopStart->GetValue()).Contains(x, y))
        m_mode = DragMode::LoopStart;
    else if (RelStartHandle(frame, playback.pRelStart->GetValue()).Contains(x, y))
        m_mode = DragMode::RelStart;
    // Press has reset the mode to None, so another value here means that a handle was hit.
    return m_mode != DragMode::None;
}

void CEnvelopeEditLogic::StartPointDrag(int index)
{
    m_mode = DragMode::Point;
    m_point = index;
    // The first motion measures its shift from this time.
    m_previousTime = m_envelope.GetCurve().GetPoint(index)->m_time;
}

bool CEnvelopeEditLogic::Drag(int x, int y, const GuiModifiers& modifiers)
{
    switch (m_mode)
    {
    case DragMode::Point:
        return DragPoint(x, y, modifiers.shift);
    case DragMode::LoopStart:
    case DragMode::RelStart:
        return DragMarker(x);
    case DragMode::PanZoom:
        // Alt is read at each motion, so one drag can change between panning and zooming.
        return PanZoom(x, modifiers.alt);
    case DragMode::None:
        break;
    }
    return false;
}

bool CEnvelopeEditLogic::DragPoint(int x, int y, bool moveFollowing)
{
    CEnvelopeDescSpline& curve = m_envelope.GetCurve();
    // A program loaded during the drag may have fewer points: the drag ends quietly.
    if (m_point <= 0 || m_point >= curve.GetPointCount())
    {
        m_mode = DragMode::None;
        return false;
    }
    CEvlSplinePoint* point = curve.GetPoint(m_point);
    const auto range = curve.GetPointRange(point, moveFollowing);
    // Clamping comes after snapping, so a grid line outside the allowed range cannot pull the
    // point past it.
    const float time = std::clamp(SnappedTime(x), range.first, range.second);
    const bool isLast = m_point == curve.GetPointCount() - 1;
    point->m_time = time;
    // The last point moves in time only; its level is held at 0 whatever the pointer's height.
    point->m_level = isLast ? 0.0f : YToLevel(GetFrame(), y);
    // Must run before m_previousTime is updated, because the other points move by the change since
    // the last step.
    if (moveFollowing)
        ShiftOtherPoints(m_point, time, m_previousTime);
    m_previousTime = time;
    CurveEdited();
    return true;
}

// Shift-dragging the last point stretches the whole envelope (markers too); any other point carries the
// points after it along.
void CEnvelopeEditLogic::ShiftOtherPoints(int index, float time, float previousTime)
{
    CEnvelopeDescSpline& curve = m_envelope.GetCurve();
    const int count = curve.GetPointCount();
    if (index < count - 1)
    {
        // Moving the point from 100 to 120 adds 20 to each later one, which keeps their spacing.
        for (int i = index + 1; i < count; ++i)
            curve.GetPoint(i)->m_time += time - previousTime;
        return;
    }
    // The factor divides by this time; the negated test stops a NaN as well as zero.
    if (!(previousTime > 0.0f))
        return;
    // An end dragged from 200 to 250 gives 1.25, so a point at 80 goes to 100. The dragged point
    // is left out below because DragPoint has already placed it.
    const float factor = time / previousTime;
    for (int i = 0; i < index; ++i)
        curve.GetPoint(i)->m_time *= factor;
    const CEnvelopePlayback& playback = m_envelope.GetPlayback();
    for (CParameter* marker : {playback.pRelStart, playback.pLoopStart})
        marker->SetValue(marker->GetValue() * factor, PAR_MIDI_KEEP, true, true);
}

bool CEnvelopeEditLogic::DragMarker(int x)
{
    const CEnvelopePlayback& playback = m_envelope.GetPlayback();
    const float time = SnappedTime(x);
    const float loopStart = playback.pLoopStart->GetValue();
    const float relStart = playback.pRelStart->GetValue();
    if (m_mode == DragMode::LoopStart)
        playback.pLoopStart->SetValue(std::clamp(time, 0.0f, relStart), PAR_MIDI_KEEP, true, true);
    else
    {
        // std::clamp needs a lower bound no greater than the upper one, so an envelope end before
        // Loop Start is raised to it.
        const float envEnd = std::max(playback.pEnvEnd->GetValue(), loopStart);
        playback.pRelStart->SetValue(std::clamp(time, loopStart, envEnd), PAR_MIDI_KEEP, true, true);
    }
    return true;
}

bool CEnvelopeEditLogic::PanZoom(int x, bool zoom)
{
    const CEnvelopeViewState::Values values = m_state.GetValues();
    const int dx = x - values.lastX;
    // Stored at each motion, so dx is the step since the previous event and not the distance from
    // the press.
    m_state.SetLastX(x);
    if (zoom)
        m_state.SetZoom(DragZoom(values.zoom, dx));
    else
        m_state.SetScroll(PanScroll(values.scroll, values.zoom, dx));
    return dx != 0;
}

void CEnvelopeEditLogic::Release()
{
    m_mode = DragMode::None;
    m_point = -1;
    m_envelope.RenderTable();
}

void CEnvelopeEditLogic::CurveEdited()
{
    m_envelope.RenderTable();
    m_envelope.GetEnv()->SetProgramDirty(m_envelope.FindParameter(CEnvelope::kCurveId));
}
