#pragma once
// The drawing points of the modulation editors' curve controls, for a control of width x height pixels:
// a wave shaper's transfer curve (input -1..1 left to right, output +1 at the top) and the wave display of a
// custom wave (one value per inner column, +1 near the top). Values that are no numbers draw on the middle
// line, so a damaged table never puts a wild coordinate into the toolkit.

#include "gui/modulation/logic/GuiGeometry.h"

#include <vector>

namespace CurvePoints
{
// table points at the middle of a transfer table of 2 * halfSize + 1 entries (index 0 is input 0).
std::vector<GuiPoint> ShaperCurve(const float* table, int halfSize, int width, int height);
// values holds one value per inner column (width - 2 of them).
std::vector<GuiPoint> WaveDisplay(const float* values, int width, int height);
// The y of a wave display value: +1 at y 2, -1 at y height - 3.
int WaveDisplayY(float value, int height);
} // namespace CurvePoints
