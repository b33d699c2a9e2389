#pragma once
// Where things are in the envelope editor's drawing surface, for a control of width x height pixels: a top
// ruler (beat numbers), the curve area and a bottom ruler (Loop Start and Rel Start handles). Time runs left
// to right in envelope units (1000 per beat); the first five pixels of the curve area are a margin before
// time 0 at scroll 0. Levels 0..1 run bottom to top.
//
// Free functions over plain values: the control paints with them and its mouse logic maps with them.

#include "gui/modulation/logic/GuiGeometry.h"

#include <vector>

struct CEnvelopePlayback;

namespace EnvelopeGeometry
{
constexpr int kRulerHeight = 9;
constexpr int kCurveTop = 10;
// Pixel column of time `scroll`: one of the frame plus the curve area's margin.
constexpr int kTimeOrigin = 6;
constexpr int kPointSize = 5;
constexpr int kHandleSize = 5;
// A click this close to a grid line snaps to it.
constexpr int kSnapDistance = 2;
constexpr float kZoomInPerPixel = 0.9852217f;
constexpr float kZoomOutPerPixel = 1.015f;

struct Frame
{
    int width = 0;
    int height = 0;
    float zoom = 20.0f; // time units per pixel, at least 1
    float scroll = 0.0f;
    int CurveHeight() const { return height - 2 * (kRulerHeight + 1); }
};

float XToTime(const Frame& frame, int x);
int TimeToX(const Frame& frame, float time);
// The level under the pointer, limited to 0..1.
float YToLevel(const Frame& frame, int y);
int LevelToY(const Frame& frame, float level);

GuiRect TopRuler(const Frame& frame);
GuiRect CurveArea(const Frame& frame);
GuiRect BottomRuler(const Frame& frame);
// The area that takes clicks on points: the curve area grown by the points' half size and a pixel.
GuiRect CurveClickArea(const Frame& frame);
GuiRect PointRect(const Frame& frame, float time, float level);
GuiRect LoopStartHandle(const Frame& frame, float time);
GuiRect RelStartHandle(const Frame& frame, float time);

struct GridLine
{
    int x;
    float time;
    bool beat;      // every divisions-th line, solid and numbered
    int beatNumber; // 1 for the beat at time 0
};
// The grid lines inside the width. A step that is no positive number gives none, and never more lines
// than pixel columns come out, whatever the zoom.
std::vector<GridLine> GridLines(const Frame& frame, float step, int divisions);
// The time of a grid line within kSnapDistance pixels of x, else time.
float SnapTime(const std::vector<GridLine>& lines, int x, float time);

// Scroll after a pan by dx pixels (dragging right shows earlier times), not below 0.
float PanScroll(float scroll, float zoom, int dx);
// Zoom after an Alt-drag by dx pixels: right zooms in (down to 1 unit per pixel), left out (up to 50).
float DragZoom(float zoom, int dx);

// The curve as drawn, one point per column from the left edge up to Env End; the table is sampled at
// each column's time (0 before time 0). Reads the published table: GUI thread.
std::vector<GuiPoint> CurvePolyline(const Frame& frame, const CEnvelopePlayback& playback, float envEnd);
} // namespace EnvelopeGeometry
