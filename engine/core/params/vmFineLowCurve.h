#pragma once

#include "engine/core/params/CParameter.h"

// The response curve of the knobs for times, rates, delays, depths and the master pitch: the lower half of
// the gauge covers the lowest quarter of the range in fine steps, where small differences are heard, and the
// upper half the rest. Points (gauge position, fraction of the range): (0, 0), (0.25, 0.12), (0.5, 0.25),
// (0.75, 0.5), (1, 1), linear in between.
extern const CCurvePoint kFineLowCurve[];
