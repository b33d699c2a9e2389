#include "engine/modulation/lfo/vmLfoShapes.h"

float LfoSineShape(float x)
{
    if (x <= 0.17695f)
        return x * (4.714928f * x + 0.016649665f) - 1.0f;
    if (x <= 0.29084381f)
        return x * (3.6516652f * x + 0.38682187f) - 1.0322099f;
    if (x <= 0.39628288f)
        return x * (2.3234828f * x + 1.1605959f) - 1.144906f;
    if (x <= 0.49885437f)
        return x * (0.8074312f * x + 2.3629174f) - 1.3832846f;
    if (x <= 0.6014372f)
        return x * (3.9392896f - 0.77253157f * x) - 1.776482f;
    if (x <= 0.7069307f)
        return x * (5.767179f - 2.292699f * x) - 2.3259575f;
    if (x <= 0.82096076f)
        return x * (7.655702f - 3.6291945f * x) - 2.9930975f;
    return x * (9.436773f - 4.7097664f * x) - 3.7270074f;
}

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
