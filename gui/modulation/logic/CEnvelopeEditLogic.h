#pragma once
// The envelope editor's mouse rules, without a display: a press in the curve area inserts, removes, toggles
// or picks up a point, a press in the top ruler starts panning (zooming with Alt) and a press on a handle in
// the bottom ruler picks up Loop Start or Rel Start; motion with the button down drags what was picked up,
// snapped to the grid when "Snap to Grid" is on; the release renders the envelope's table.
//
// Coordinates are the control's pixels (EnvelopeGeometry). The logic holds the index of the dragged point,
// not the point, and checks it at every step: a program loaded meanwhile may have replaced the points.
//
// Owned by the envelope editor's control, which owns the view state too; GUI thread.

#include "gui/modulation/logic/EnvelopeGeometry.h"
#include "gui/modulation/logic/GuiGeometry.h"

class CEnvelope;
class CEnvelopeViewState;
class CEvlSplinePoint;

class CEnvelopeEditLogic
{
public:
    enum class DragMode
    {
        None,
        Point,
        LoopStart,
        RelStart,
        PanZoom
    };

    CEnvelopeEditLogic(CEnvelope& envelope, CEnvelopeViewState& state) : m_envelope(envelope), m_state(state)
    {
    }

    void SetSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    EnvelopeGeometry::Frame GetFrame() const;
    // The grid lines as drawn, which are also the times a click snaps to.
    std::vector<EnvelopeGeometry::GridLine> GetGridLines() const;

    // Left button down: true when a drag started (the control captures the mouse) or the curve changed.
    bool Press(int x, int y, const GuiModifiers& modifiers);
    // Motion with the button down: true when the views need a redraw.
    bool Drag(int x, int y, const GuiModifiers& modifiers);
    // Button up: the drag ends and the table is rendered from the points.
    void Release();

    DragMode GetDragMode() const { return m_mode; }
    int GetDraggedPoint() const { return m_point; }

private:
    float SnappedTime(int x) const;
    // The index of the point whose square is under the pointer, or -1.
    int HitPoint(int x, int y) const;
    bool PressCurve(int x, int y, const GuiModifiers& modifiers);
    bool PressBottomRuler(int x, int y);
    void StartPointDrag(int index);
    bool DragPoint(int x, int y, bool moveFollowing);
    void ShiftOtherPoints(int index, float time, float previousTime);
    bool DragMarker(int x);
    bool PanZoom(int x, bool zoom);
    // A point edit: the table follows and the program counts as changed.
    void CurveEdited();

    CEnvelope& m_envelope;
    CEnvelopeViewState& m_state;
    int m_width = 0;
    int m_height = 0;
    DragMode m_mode = DragMode::None;
    int m_point = -1;
    float m_previousTime = 0.0f;
};
