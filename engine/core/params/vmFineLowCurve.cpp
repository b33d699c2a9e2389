/*
 * A constant piecewise-linear curve table, closed by a PAR_CURVE_END pair instead of a count.
 */
#include "engine/core/params/vmFineLowCurve.h"

const CCurvePoint kFineLowCurve[] = {{0.0f, 0.0f},  {0.25f, 0.12f}, {0.5f, 0.25f},
                                     {0.75f, 0.5f}, {1.0f, 1.0f},   {PAR_CURVE_END, PAR_CURVE_END}};
