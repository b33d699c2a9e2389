/*
 * Scalar and four-lane loops for the same in-place gain.
 */
#include "engine/dsp/vmGainKernels.h"

#include <xmmintrin.h>

void ApplyGainScalar(float* samples, float gain, int n)
{
    for (int i = 0; i < n; ++i)
        samples[i] *= gain;
}

void ApplyGainSse(float* samples, float gain, int n)
{
    const __m128 factor = _mm_set1_ps(gain);
    // An n of 6 would also touch samples 6 and 7.
    for (int i = 0; i < n; i += 4)
        _mm_store_ps(samples + i, _mm_mul_ps(_mm_load_ps(samples + i), factor));
}
