/*
 * Converts between step data and pixels for the step editor. A pointer position goes through
 * ColumnAt and ValueAt to become a column and a velocity, while Bars and BeatLines go the other
 * way and turn steps into shapes to paint, all relative to the rectangle from StepArea. Nothing is
 * stored between calls. Lengths are clamped to 0..32 before use, so step arrays must hold 32
 * entries.
 */
#include "gui/modulation/logic/StepEditGeometry.h"

#include <algorithm>
#include <cmath>

namespace StepEditGeometry
{
namespace
{
constexpr int kStripHeight = 9;
constexpr int kAreaTop = kStripHeight + 1;
constexpr int kMinStepsPerBeat = 1;

int ClampLength(int length)
{
    return std::clamp(length, 0, kStepCount);
}

int FloorDiv(int value, int divisor)
{
    // Plain division rounds towards zero, which would put a pointer just left of the area in
    // column 0. Rounding down gives -((1 + 9) / 10) = -1 for value -1 and divisor 10.
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}
} // namespace

GuiRect StepArea(int width, int height)
{
    return {1, kAreaTop, width - 2, height - kAreaTop - 1};
}

int ColumnAt(const GuiRect& area, int x, int length)
{
    const int column = FloorDiv(x - area.x, kColumnWidth);
    return column >= 0 && column < ClampLength(length) ? column : -1;
}

int NoteOf(const float* steps, int column)
{
    column = std::clamp(column, 0, kStepCount - 1);
    // Stops at column 0 even if that step is itself a tie, so the result is a valid index but not
    // necessarily a note.
    while (column > 0 && steps[column] == kTie)
        --column;
    return column;
}

int RunLength(const float* steps, int column, int length)
{
    length = ClampLength(length);
    int run = 1;
    while (column + run < length && steps[column + run] == kTie)
        ++run;
    return run;
}

float ValueAt(const GuiRect& area, int y)
{
    if (area.height <= 0)
        return 0.0f;
    // Measured up from the bottom edge: with area.y 10 and height 100, y 60 gives 0.5.
    const float value = static_cast<float>(area.y + area.height - y) / static_cast<float>(area.height);
    if (value < kRestBelow)
        return 0.0f;
    return std::min(value, 1.0f);
}

std::vector<StepBar> Bars(const GuiRect& area, const float* steps, int length)
{
    std::vector<StepBar> bars;
    length = ClampLength(length);
    for (int column = 0; column < length;)
    {
        // The run is at least 1, so the loop advances. A leading tie has value -1 and is skipped
        // together with its ties.
        const int run = RunLength(steps, column, length);
        const float value = steps[column];
        if (value > 0.0f)
        {
            const int barHeight = static_cast<int>(static_cast<float>(area.height) * std::min(value, 1.0f));
            // Column 2 with a run of 3 starts at area.x + 21 and is 27 wide, which keeps it clear
            // of the lines at 20 and 50.
            const GuiRect rect{area.x + kColumnWidth * column + 1, area.y + area.height - barHeight,
                               kColumnWidth * run - 3, barHeight};
            bars.push_back({column, run, rect});
        }
        column += run;
    }
    return bars;
}

std::vector<BeatLine> BeatLines(const GuiRect& area, int length, int resolution)
{
    std::vector<BeatLine> lines;
    length = ClampLength(length);
    // Resolution 16 gives 4 steps per beat; the minimum of 1 keeps the modulo below from dividing
    // by zero.
    const int stepsPerBeat = std::max(resolution / 4, kMinStepsPerBeat);
    const int activeWidth = length * kColumnWidth;
    for (int column = 0; column < kStepCount && kColumnWidth * column <= activeWidth; ++column)
    {
        const bool beat = column % stepsPerBeat == 0;
        // With length 16 the line at column 16 closes the active area at 160; as 160 exceeds 151
        // it gets no label.
        const bool labelled = beat && kColumnWidth * column <= activeWidth - (kColumnWidth - 1);
        lines.push_back(
            {area.x + kColumnWidth * column, beat, beat ? column / stepsPerBeat + 1 : 0, labelled});
    }
    return lines;
}
} // namespace StepEditGeometry
