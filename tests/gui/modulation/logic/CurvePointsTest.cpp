// The drawing points of the shaper's curve control and of the wave display.

#include "gui/modulation/logic/CurvePoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
constexpr int kHalf = 32000;

// Samples curve from -1 to 1 in steps of 1/32000, 64001 entries in all. The tests pass data() +
// kHalf, the entry for input 0, so offsets from -kHalf to kHalf stay inside the table.
std::vector<float> ShaperTable(float (*curve)(float))
{
    std::vector<float> table(2 * kHalf + 1);
    for (int i = -kHalf; i <= kHalf; ++i)
        table[static_cast<std::size_t>(i + kHalf)] = curve(static_cast<float>(i) / kHalf);
    return table;
}
} // namespace

TEST(CurvePointsTest, TheShaperCurveRunsFromBottomLeftToTopRight)
{
    // A hard clipper: -1 and +1 at the edges land on the control's inner edges.
    const std::vector<float> straight =
        ShaperTable([](float x) { return std::clamp(2.0f * x, -1.0f, 1.0f); });
    const int w = 201, h = 201;
    const std::vector<GuiPoint> points = CurvePoints::ShaperCurve(straight.data() + kHalf, kHalf, w, h);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(w - 2));
    EXPECT_EQ(points.front(), (GuiPoint{1, h - 2}));
    EXPECT_EQ(points.back(), (GuiPoint{w - 2, 1}));
    EXPECT_NEAR(points[(w - 2) / 2].y, h / 2, 1);
    // y grows downwards, so a rising curve must not increase it. Equal neighbours are allowed
    // because the clipper is flat beyond inputs -0.5 and 0.5.
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_LE(points[i].y, points[i - 1].y);
}

TEST(CurvePointsTest, DamagedValuesDrawInsideTheControl)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> broken(2 * kHalf + 1, nan);
    // NaN is drawn at middle height: rows 1 to 58 span 57 steps, and 57 / 2 truncates to 28,
    // giving row 29.
    for (const GuiPoint& p : CurvePoints::ShaperCurve(broken.data() + kHalf, kHalf, 100, 60))
        EXPECT_EQ(p.y, 1 + 57 / 2);
    const std::vector<float> wild = {nan, 1e30f, -1e30f, 1.0f, -1.0f, 0.0f};
    // Width 8 leaves six columns inside the edges, one for each value in wild.
    const std::vector<GuiPoint> wave = CurvePoints::WaveDisplay(wild.data(), 8, 179);
    ASSERT_EQ(wave.size(), 6u);
    for (const GuiPoint& p : wave)
    {
        EXPECT_GE(p.y, 2);
        EXPECT_LE(p.y, 179 - 3);
    }
    EXPECT_EQ(CurvePoints::WaveDisplayY(1.0f, 179), 2);
    EXPECT_EQ(CurvePoints::WaveDisplayY(-1.0f, 179), 176);
    EXPECT_EQ(CurvePoints::ShaperCurve(broken.data() + kHalf, kHalf, 2, 2).size(), 0u);
}
