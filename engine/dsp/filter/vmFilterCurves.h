#pragma once

// Curves shared by the filters and the effects. Plain functions of any thread; no state.

// The cutoff curve lives with the core, whose parameters show cutoffs in Hz.
#include "engine/core/services/vmCutoffCurve.h"

#include <xmmintrin.h>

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

// SoftClip in each of four lanes, with the same operations in the same order, so each lane is what SoftClip
// gives for it, bit for bit (a NaN stays NaN, as there).
inline __m128 SoftClipLanes(__m128 x)
{
    const __m128 linear = _mm_and_ps(_mm_cmple_ps(x, _mm_set1_ps(0.9f)), _mm_cmpge_ps(x, _mm_set1_ps(-0.9f)));
    // Most frames of most sounds stay in the linear range in every lane.
    if (_mm_movemask_ps(linear) == 0xF)
        return x;
    const __m128 twoHalf = _mm_set1_ps(2.5f);
    const __m128 fiveHalf = _mm_set1_ps(5.5f);
    const __m128 offset = _mm_set1_ps(2.025f);
    const __m128 rising = _mm_sub_ps(_mm_mul_ps(x, _mm_sub_ps(fiveHalf, _mm_mul_ps(twoHalf, x))), offset);
    const __m128 falling = _mm_add_ps(_mm_mul_ps(x, _mm_add_ps(_mm_mul_ps(twoHalf, x), fiveHalf)), offset);
    const auto select = [](__m128 mask, __m128 a, __m128 b)
    { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); };
    __m128 y = select(_mm_cmpgt_ps(x, _mm_setzero_ps()), rising, falling);
    y = select(_mm_cmple_ps(x, _mm_set1_ps(-1.1f)), _mm_set1_ps(-1.0f), y);
    y = select(_mm_cmpge_ps(x, _mm_set1_ps(1.1f)), _mm_set1_ps(1.0f), y);
    return select(linear, x, y);
}

// How much of the filter output is fed back at a saturation setting 0..1: falls from 1.0 at 0 to 0.5 at 1,
// so that the driven input stage does not make the resonance run away.
float SaturationFeedbackCurve(float saturation);
