/*
 * The first breakpoint at or above x picks the piece; x = 0 gives exactly -1, x = 1 about 1.
 */
#include "engine/modulation/lfo/vmLfoShapes.h"

float LfoArchShape(float x)
{
    if (x <= 0.20465f)
        return x * (3.1684027f - 0.39403483f * x) - 1.0f;
    if (x <= 0.41519123f)
        return x * (3.4778316f - 1.1516708f * x) - 1.0315936f;
    if (x <= 0.6428101f)
        return x * (4.0296397f - 1.8175094f * x) - 1.1459198f;
    return x * (4.727983f - 2.3554344f * x) - 1.3725486f;
}
