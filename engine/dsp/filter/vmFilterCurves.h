#pragma once

// Curves shared by the filters and the effects. Plain functions of any thread; no state.

// The cutoff curve lives with the core, whose parameters show cutoffs in Hz.
#include "engine/core/services/vmCutoffCurve.h"

// Soft clipper of the filters' input stage and of the chorus feedback: linear up to |x| = 0.9, a parabola
// that meets +-1 with zero slope at |x| = 1.1, and +-1 beyond.
inline float SoftClip(float x)
{
    if (x <= 0.9f && x >= -0.9f)
        return x;
    if (x >= 1.1f)
        return 1.0f;
    if (x <= -1.1f)
        return -1.0f;
    if (x > 0.0f)
        return x * (5.5f - 2.5f * x) - 2.025f;
    return x * (2.5f * x + 5.5f) + 2.025f;
}

// How much of the filter output is fed back at a saturation setting 0..1: falls from 1.0 at 0 to 0.5 at 1,
// so that the driven input stage does not make the resonance run away.
float SaturationFeedbackCurve(float saturation);
