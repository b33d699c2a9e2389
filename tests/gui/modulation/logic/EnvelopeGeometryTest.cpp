// The envelope editor's pixel geometry: times and levels to pixels and back, the grid and what snaps to it,
// panning and zooming.

#include "gui/modulation/logic/EnvelopeGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace EnvelopeGeometry;

namespace
{
// An envelope view's drawing surface: the view is 780 x 100, the control fills it right of its knobs.
constexpr int kWidth = 655;
constexpr int kHeight = 98;

Frame At(float zoom, float scroll)
{
    return {kWidth, kHeight, zoom, scroll};
}
} // namespace

TEST(EnvelopeGeometryTest, PixelsAndTimesMapBothWays)
{
    struct Case
    {
        float zoom;
        float scroll;
        int x;
        float time;
    };
    const Case cases[] = {
        {20.0f, 0.0f, 6, 0.0f},      // time 0 after the frame and the 5-pixel margin
        {20.0f, 0.0f, 56, 1000.0f},  // one beat
        {20.0f, 0.0f, 1, -100.0f},   // the margin shows times before 0
        {1.0f, 990.0f, 16, 1000.0f}, // zoomed in and scrolled
        {50.0f, 2000.0f, 106, 7000.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(XToTime(At(c.zoom, c.scroll), c.x), c.time) << c.x;
        EXPECT_EQ(TimeToX(At(c.zoom, c.scroll), c.time), c.x) << c.time;
    }
    // A zoom the view state would never hold still maps without dividing by zero.
    EXPECT_EQ(TimeToX(At(0.0f, 0.0f), 10.0f), 16);
    EXPECT_EQ(TimeToX(At(std::numeric_limits<float>::quiet_NaN(), 0.0f), 10.0f), 16);
}

TEST(EnvelopeGeometryTest, LevelsRunBottomToTopInsideTheCurveArea)
{
    const Frame frame = At(20.0f, 0.0f);
    const int h = frame.CurveHeight();
    EXPECT_EQ(h, 78);
    EXPECT_EQ(LevelToY(frame, 1.0f), 10);
    EXPECT_EQ(LevelToY(frame, 0.0f), 10 + h - 1);
    for (float level : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_NEAR(YToLevel(frame, LevelToY(frame, level)), level, 0.51f / (h - 1)) << level;
    EXPECT_EQ(YToLevel(frame, 0), 1.0f);    // above the area: the top
    EXPECT_EQ(YToLevel(frame, 1000), 0.0f); // below it: the bottom
}

TEST(EnvelopeGeometryTest, GridLinesFromTheScrollWithNumberedBeats)
{
    const std::vector<GridLine> lines = GridLines(At(20.0f, 0.0f), 250.0f, 4);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0].time, 0.0f);
    EXPECT_TRUE(lines[0].beat);
    EXPECT_EQ(lines[0].beatNumber, 1);
    EXPECT_FALSE(lines[1].beat);
    EXPECT_EQ(lines[4].time, 1000.0f);
    EXPECT_EQ(lines[4].x, 56);
    EXPECT_TRUE(lines[4].beat);
    EXPECT_EQ(lines[4].beatNumber, 2);
    for (const GridLine& line : lines)
        EXPECT_LT(line.x, kWidth - 1);

    const std::vector<GridLine> scrolled = GridLines(At(20.0f, 300.0f), 250.0f, 4);
    ASSERT_FALSE(scrolled.empty());
    EXPECT_EQ(scrolled[0].time, 500.0f); // the first line at or after the scroll
}

TEST(EnvelopeGeometryTest, AGridStepThatCannotAdvanceDrawsNothingOrOneLinePerColumn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float step : {0.0f, -250.0f, nan, std::numeric_limits<float>::infinity()})
        EXPECT_TRUE(GridLines(At(20.0f, 0.0f), step, 4).empty()) << step;
    // A step far below a pixel's time: the walk is bounded by the width, not by the step.
    const std::vector<GridLine> dense = GridLines(At(50.0f, 0.0f), 0.001f, 4);
    EXPECT_LE(dense.size(), static_cast<std::size_t>(kWidth));
}

TEST(EnvelopeGeometryTest, SnapTakesAGridLineWithinTwoPixels)
{
    const std::vector<GridLine> lines = GridLines(At(20.0f, 0.0f), 250.0f, 4);
    struct Case
    {
        int x;
        float time;
        float snapped;
    };
    for (const Case& c : {Case{58, 1040.0f, 1000.0f}, Case{54, 960.0f, 1000.0f}, Case{59, 1060.0f, 1060.0f},
                          Case{31, 500.0f, 500.0f}})
        EXPECT_EQ(SnapTime(lines, c.x, c.time), c.snapped) << c.x;
    EXPECT_EQ(SnapTime({}, 58, 1040.0f), 1040.0f);
}

TEST(EnvelopeGeometryTest, PanningAndZoomingStayInTheirRanges)
{
    EXPECT_NEAR(DragZoom(20.0f, 100), 20.0f * std::pow(0.9852217f, 100.0f), 1e-3);
    EXPECT_NEAR(DragZoom(20.0f, 100), 4.5f, 0.05f);
    EXPECT_EQ(DragZoom(2.0f, 500), 1.0f);
    EXPECT_EQ(DragZoom(40.0f, -500), 50.0f);
    EXPECT_NEAR(DragZoom(20.0f, -10), 20.0f * std::pow(1.015f, 10.0f), 1e-3);
    EXPECT_EQ(PanScroll(1000.0f, 20.0f, 10), 800.0f);
    EXPECT_EQ(PanScroll(100.0f, 20.0f, 10), 0.0f);
    EXPECT_EQ(PanScroll(0.0f, 20.0f, -10), 200.0f);
}

TEST(EnvelopeGeometryTest, HandlesSitBesideTheirMarkerLine)
{
    const Frame frame = At(20.0f, 0.0f);
    const int x = TimeToX(frame, 3000.0f);
    const GuiRect loop = LoopStartHandle(frame, 3000.0f);
    const GuiRect rel = RelStartHandle(frame, 3000.0f);
    EXPECT_TRUE(loop.Contains(x - 2, loop.y + 1));
    EXPECT_FALSE(loop.Contains(x + 1, loop.y + 1));
    EXPECT_TRUE(rel.Contains(x + 2, rel.y + 1));
    EXPECT_TRUE(BottomRuler(frame).Contains(x, loop.y));
}
