#pragma once
// Draws a wave shaper's transfer curve: input -1..1 left to right, output -1..1 bottom to top, over the two
// axes. The points come from CurvePoints::ShaperCurve, which the caller computes under the program lock (the
// rebuild service may publish a new table meanwhile) so that the drawing itself holds no lock.
//
// GUI thread.

#include "gui/modulation/logic/GuiGeometry.h"

#include <vector>

class wxDC;
struct ModulationPalette;

class CShaperCurvePainter
{
public:
    static void Paint(wxDC& dc, int width, int height, const std::vector<GuiPoint>& curve,
                      const ModulationPalette& palette);
};
