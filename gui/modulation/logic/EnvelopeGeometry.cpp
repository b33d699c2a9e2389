/*
 * Converts between the envelope's time and level and the control's pixels, and lays out its
 * rulers, handles, grid and curve. Each function works only from its arguments, chiefly the frame
 * with its size, zoom and scroll. Painting and hit testing stay in step as long as both use the
 * same frame. Zoom is time per pixel, so a larger value shows more of the envelope.
 */
#include "gui/modulation/logic/EnvelopeGeometry.h"

#include "engine/modulation/envelope/CEnvelopePlayback.h"

#include <algorithm>
#include <cmath>

namespace EnvelopeGeometry
{
namespace
{
constexpr float kMinZoom = 1.0f;
constexpr float kMaxZoom = 50.0f;

// A zoom that is not finite or is below 1 counts as 1, which keeps the division in TimeToX valid.
float SafeZoom(const Frame& frame)
{
    return std::isfinite(frame.zoom) && frame.zoom >= kMinZoom ? frame.zoom : kMinZoom;
}
} // namespace

float XToTime(const Frame& frame, int x)
{
    // With zoom 2 and scroll 100, a pixel 30 right of the origin is time 160; TimeToX leads back
    // to it.
    return static_cast<float>(x - kTimeOrigin) * SafeZoom(frame) + frame.scroll;
}

int TimeToX(const Frame& frame, float time)
{
    const double x = std::floor((time - frame.scroll) / SafeZoom(frame) + 0.5) + kTimeOrigin;
    // Far off-screen times still give a pixel the toolkit can draw to (and clip).
    return static_cast<int>(std::clamp(x, -1.0e6, 1.0e6));
}

float YToLevel(const Frame& frame, int y)
{
    const int h = frame.CurveHeight();
    // A single row would divide by zero below.
    if (h < 2)
        return 0.0f;
    // With 101 rows the top one is level 1, the bottom one 0 and the row 25 below the top 0.75.
    const float level = static_cast<float>(h - 1 - (y - kCurveTop)) / static_cast<float>(h - 1);
    return std::clamp(level, 0.0f, 1.0f);
}

int LevelToY(const Frame& frame, float level)
{
    const int h = frame.CurveHeight();
    return kCurveTop + h - 1 - static_cast<int>(std::lround(static_cast<float>(h - 1) * level));
}

GuiRect TopRuler(const Frame& frame)
{
    return {1, 1, frame.width - 2, kRulerHeight};
}

GuiRect CurveArea(const Frame& frame)
{
    return {1, kCurveTop, frame.width - 2, frame.CurveHeight()};
}

GuiRect BottomRuler(const Frame& frame)
{
    return {1, frame.height - kRulerHeight - 1, frame.width - 2, kRulerHeight};
}

GuiRect CurveClickArea(const Frame& frame)
{
    const GuiRect area = CurveArea(frame);
    // Widened so that a point on the curve's edge can also be clicked on the part of its square
    // that sticks out.
    return {area.x - kPointSize, area.y - 1, area.width + 2 * kPointSize, area.height + 2};
}

GuiRect PointRect(const Frame& frame, float time, float level)
{
    const int half = kPointSize / 2;
    return {TimeToX(frame, time) - half, LevelToY(frame, level) - half, kPointSize, kPointSize};
}

// The two handles sit on either side of their marker line, so that both stay reachable when the markers
// meet.
GuiRect LoopStartHandle(const Frame& frame, float time)
{
    return {TimeToX(frame, time) - kHandleSize + 1, BottomRuler(frame).y, kHandleSize, kRulerHeight};
}

GuiRect RelStartHandle(const Frame& frame, float time)
{
    return {TimeToX(frame, time), BottomRuler(frame).y, kHandleSize, kRulerHeight};
}

std::vector<GridLine> GridLines(const Frame& frame, float step, int divisions)
{
    std::vector<GridLine> lines;
    if (!(step > 0.0f) || !std::isfinite(step) || frame.width <= 0)
        return lines;
    divisions = std::max(divisions, 1);
    const double scroll = std::max(0.0, static_cast<double>(frame.scroll));
    // Starts at the first line not before the scroll: step 250 and scroll 600 give index 3, time
    // 750.
    auto index = static_cast<long long>(std::ceil(scroll / step));
    // At most one line per pixel column: the loop ends even for a step far below the zoom.
    for (int guard = 0; guard <= frame.width; ++guard, ++index)
    {
        const auto time = static_cast<float>(static_cast<double>(index) * step);
        const int x = TimeToX(frame, time);
        if (x >= frame.width - 1)
            break;
        // Lines closer together than a pixel fall on the same column, and only the first is kept.
        if (!lines.empty() && x == lines.back().x)
            continue;
        const bool beat = index % divisions == 0;
        // With 4 divisions, index 4 is a beat and gets number 2, as counting starts at 1.
        lines.push_back({x, time, beat, static_cast<int>(index / divisions) + 1});
    }
    return lines;
}

float SnapTime(const std::vector<GridLine>& lines, int x, float time)
{
    for (const GridLine& line : lines)
    {
        // The lines run from left to right, so when two are in reach the left one wins.
        if (std::abs(line.x - x) <= kSnapDistance)
            return line.time;
    }
    return time;
}

float PanScroll(float scroll, float zoom, int dx)
{
    // Dragging right goes back in time: scroll 50, zoom 2 and dx 10 give 30, and dx 40 stops at 0.
    return std::max(0.0f, scroll - static_cast<float>(dx) * zoom);
}

float DragZoom(float zoom, int dx)
{
    if (dx > 0)
        return std::max(kMinZoom, zoom * std::pow(kZoomInPerPixel, static_cast<float>(dx)));
    if (dx < 0)
        return std::min(kMaxZoom, zoom * std::pow(kZoomOutPerPixel, static_cast<float>(-dx)));
    return zoom;
}

std::vector<GuiPoint> CurvePolyline(const Frame& frame, const CEnvelopePlayback& playback, float envEnd)
{
    std::vector<GuiPoint> points;
    const GuiRect area = CurveArea(frame);
    for (int x = area.x; x < area.x + area.width; ++x)
    {
        const float time = XToTime(frame, x);
        if (time > envEnd)
            break;
        // Columns before time 0 are drawn at level 0 without reading the table.
        points.push_back({x, LevelToY(frame, time >= 0.0f ? playback.GetTableValue(time) : 0.0f)});
    }
    return points;
}
} // namespace EnvelopeGeometry
