/*
 * Maps table values to pixel points, one per inner column, leaving a pixel free at the left and
 * right edges.
 */
#include "gui/modulation/logic/CurvePoints.h"

#include <algorithm>
#include <cmath>

namespace CurvePoints
{
namespace
{
// Keeps the last two entries of the table out of reach of the widest input, as the table's builder expects.
constexpr int kShaperEdgeGuard = 2;

float Finite(float value)
{
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}
} // namespace

std::vector<GuiPoint> ShaperCurve(const float* table, int halfSize, int width, int height)
{
    std::vector<GuiPoint> points;
    const int columns = width - 2;
    // One column would make the division by columns - 1 below a division by zero.
    if (columns < 2 || height < 4)
        return points;
    const int reach = halfSize - kShaperEdgeGuard;
    for (int i = 0; i < columns; ++i)
    {
        const float input =
            std::clamp(static_cast<float>(i) * 2.0f / static_cast<float>(columns - 1) - 1.0f, -1.0f, 1.0f);
        // The index runs from -reach to reach, so table must point at the middle entry. With 199
        // columns, i = 99 gives input 0 and index 0.
        const float value = Finite(table[static_cast<int>(input * static_cast<float>(reach))]);
        // At height 201, +1 gives y 1, 0 gives 100 and -1 gives 199.
        const int y = 1 + static_cast<int>(static_cast<float>(height - 3) * (1.0f - value) * 0.5f);
        points.push_back({i + 1, y});
    }
    return points;
}

int WaveDisplayY(float value, int height)
{
    // At height 179, the value 0 gives 179 - 87 - 3 = 89.
    return height - static_cast<int>((Finite(value) + 1.0f) * 0.5f * static_cast<float>(height - 5)) - 3;
}

std::vector<GuiPoint> WaveDisplay(const float* values, int width, int height)
{
    std::vector<GuiPoint> points;
    for (int i = 0; i < width - 2; ++i)
        points.push_back({i + 1, WaveDisplayY(values[i], height)});
    return points;
}
} // namespace CurvePoints
