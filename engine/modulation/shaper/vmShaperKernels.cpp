#include "engine/modulation/shaper/vmShaperKernels.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>
#include <xmmintrin.h>

float ShaperLookupScalar(const float* tableMiddle, float x)
{
    // NaN fails both comparisons and reads the middle.
    float clamped = 0.0f;
    if (x >= -1.0f && x <= 1.0f)
        clamped = x;
    else if (x > 1.0f)
        clamped = 1.0f;
    else if (x < -1.0f)
        clamped = -1.0f;
    return tableMiddle[static_cast<int>(clamped * 31998.0f)];
}

ShaperSmootherCoefficients ShaperSmootherAt(float rateHz)
{
    // A gentle low-pass: the curve adds overtones to whatever it shapes, so less high content going in means
    // less folding back. The pole 0.9 at 44.1 kHz, exp(-2 pi 742 Hz / 44.1 kHz), moved to the same corner in
    // Hz at any rate: a fixed pole would let a voice into the curve twice as loud at C7 at 192 kHz as at
    // 44.1 kHz, which folds it into another sound.
    constexpr double kReferenceKeep = 0.9;
    constexpr double kReferenceRateHz = 44100.0;
    const double keep = std::pow(kReferenceKeep, kReferenceRateHz / std::max(rateHz, 1.0f));
    return {static_cast<float>(keep), static_cast<float>(1.0 - keep)};
}

void ShaperMixScalar(float* y, const float* work, int n, const float* tableMiddle, float depthStart,
                     float depthStep, float wet)
{
    const float dry = 1.0f - wet;
    for (int i = 0; i < n; ++i)
    {
        const float depth = depthStart + static_cast<float>(i + 1) * depthStep;
        y[i] = y[i] * dry + ShaperLookupScalar(tableMiddle, depth * work[i]) * wet;
    }
}

void ShaperMixSse(float* y, const float* work, int n, const float* tableMiddle, float depthStart,
                  float depthStep, float wet)
{
    const __m128 dry4 = _mm_set1_ps(1.0f - wet);
    const __m128 wet4 = _mm_set1_ps(wet);
    const __m128 scale = _mm_set1_ps(32000.0f);
    const __m128 low = _mm_set1_ps(-31998.0f);
    const __m128 high = _mm_set1_ps(31998.0f);
    __m128 depth = _mm_setr_ps(depthStart + depthStep, depthStart + 2.0f * depthStep,
                               depthStart + 3.0f * depthStep, depthStart + 4.0f * depthStep);
    const __m128 depthStep4 = _mm_set1_ps(4.0f * depthStep);
    alignas(16) int index[4];
    for (int i = 0; i < n; i += 4)
    {
        __m128 x = _mm_mul_ps(_mm_mul_ps(depth, _mm_loadu_ps(work + i)), scale);
        // NaN lanes become 0 before the limits (min and max would turn them into a limit).
        x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
        x = _mm_min_ps(_mm_max_ps(x, low), high);
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_cvttps_epi32(x));
        const __m128 shaped = _mm_setr_ps(tableMiddle[index[0]], tableMiddle[index[1]], tableMiddle[index[2]],
                                          tableMiddle[index[3]]);
        const __m128 out = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(y + i), dry4), _mm_mul_ps(shaped, wet4));
        _mm_storeu_ps(y + i, out);
        depth = _mm_add_ps(depth, depthStep4);
    }
}

float ShaperSmooth(float* work, const float* y, int n, float state, float keep, float take)
{
    for (int i = 0; i < n; ++i)
    {
        state = keep * state + take * y[i];
        work[i] = state;
    }
    // Silence decays the state geometrically; below this it is inaudible and only costs time as a denormal
    // where no flush-to-zero mode is set (the display channel renders on the GUI thread). A state that is no
    // number fails the test too, so one bad sample does not silence the shaper for good.
    constexpr float kTiny = 1e-20f;
    return std::fabs(state) >= kTiny ? state : 0.0f;
}
