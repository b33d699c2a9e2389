/*
 * One pair of functions blends a second signal into an oscillator's samples in place, the other
 * adds those samples, with an offset and two gains, onto a stereo pair. The mix functions turn the
 * class number into a template instance once per call, so the class is a compile-time constant
 * inside the sample loops. Nothing is kept between calls: the caller supplies the start and
 * increment of every ramp.
 */
#include "engine/voice/osc/vmOscChannelKernels.h"

#include <xmmintrin.h>

namespace
{
// The ramp's values at the four lanes of the first group and the step from one group to the next.
inline __m128 RampLanes(float start, float increment)
{
    // The first sample already gets one increment, so a call that starts at the previous end value
    // does not repeat it: start 0 and increment 0.25 give 0.25, 0.5, 0.75 and 1.
    return _mm_setr_ps(start + increment, start + 2.0f * increment, start + 3.0f * increment,
                       start + 4.0f * increment);
}

// With m = 1 and s = -1, AM gives 0 but ring gives -y, because AM first maps s from -1..1 to 0..1.
template <int kClass> inline float MixOne(float y, float s, float m)
{
    if (kClass == kOscMix)
        return y * (1.0f - m) + s * m;
    if (kClass == kOscMixAm)
        return y * (1.0f - m + m * (s + 1.0f) * 0.5f);
    return y * (1.0f - m + s * m);
}

template <int kClass> void MixScalar(float* y, const float* s, int n, float start, float increment)
{
    for (int i = 0; i < n; ++i)
        y[i] = MixOne<kClass>(y[i], s[i], start + static_cast<float>(i + 1) * increment);
}

template <int kClass> void MixSse(float* y, const float* s, int n, float start, float increment)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 step = _mm_set1_ps(4.0f * increment);
    __m128 m = RampLanes(start, increment);
    for (int i = 0; i < n; i += 4)
    {
        // Aligned loads fault on any other address, and whole groups are processed: n = 6 would
        // also touch elements 6 and 7.
        const __m128 yv = _mm_load_ps(y + i);
        const __m128 sv = _mm_load_ps(s + i);
        const __m128 dry = _mm_sub_ps(one, m);
        __m128 r;
        if (kClass == kOscMix)
            r = _mm_add_ps(_mm_mul_ps(yv, dry), _mm_mul_ps(sv, m));
        else if (kClass == kOscMixAm)
            r = _mm_mul_ps(yv, _mm_add_ps(dry, _mm_mul_ps(m, _mm_mul_ps(_mm_add_ps(sv, one), half))));
        else
            r = _mm_mul_ps(yv, _mm_add_ps(dry, _mm_mul_ps(sv, m)));
        _mm_store_ps(y + i, r);
        // The ramp accumulates by addition, while the scalar form multiplies from the start, so
        // the two may differ by rounding.
        m = _mm_add_ps(m, step);
    }
}
} // namespace

void OscMixScalar(float* y, const float* s, int n, int mixClass, float start, float increment)
{
    switch (mixClass)
    {
    case kOscMix:
        MixScalar<kOscMix>(y, s, n, start, increment);
        break;
    case kOscMixAm:
        MixScalar<kOscMixAm>(y, s, n, start, increment);
        break;
    case kOscMixRing:
        MixScalar<kOscMixRing>(y, s, n, start, increment);
        break;
    // kOscMixNone and unknown classes leave y untouched.
    default:
        break;
    }
}

void OscMixSse(float* y, const float* s, int n, int mixClass, float start, float increment)
{
    switch (mixClass)
    {
    case kOscMix:
        MixSse<kOscMix>(y, s, n, start, increment);
        break;
    case kOscMixAm:
        MixSse<kOscMixAm>(y, s, n, start, increment);
        break;
    case kOscMixRing:
        MixSse<kOscMixRing>(y, s, n, start, increment);
        break;
    default:
        break;
    }
}

void OscOutputAddScalar(float* left, float* right, const float* y, int n, const vmOscOutputRamps& ramps)
{
    for (int i = 0; i < n; ++i)
    {
        const float k = static_cast<float>(i + 1);
        // The offset goes in before the gains, so it fades together with the signal.
        const float x = y[i] + ramps.dcStart + k * ramps.dcIncrement;
        left[i] += (ramps.leftStart + k * ramps.leftIncrement) * x;
        right[i] += (ramps.rightStart + k * ramps.rightIncrement) * x;
    }
}

void OscOutputAddSse(float* left, float* right, const float* y, int n, const vmOscOutputRamps& ramps)
{
    __m128 gl = RampLanes(ramps.leftStart, ramps.leftIncrement);
    __m128 gr = RampLanes(ramps.rightStart, ramps.rightIncrement);
    __m128 dc = RampLanes(ramps.dcStart, ramps.dcIncrement);
    const __m128 stepL = _mm_set1_ps(4.0f * ramps.leftIncrement);
    const __m128 stepR = _mm_set1_ps(4.0f * ramps.rightIncrement);
    const __m128 stepDc = _mm_set1_ps(4.0f * ramps.dcIncrement);
    for (int i = 0; i < n; i += 4)
    {
        const __m128 x = _mm_add_ps(_mm_load_ps(y + i), dc);
        // Adds to what the outputs already hold, so several calls can sum into the same pair.
        _mm_store_ps(left + i, _mm_add_ps(_mm_load_ps(left + i), _mm_mul_ps(gl, x)));
        _mm_store_ps(right + i, _mm_add_ps(_mm_load_ps(right + i), _mm_mul_ps(gr, x)));
        gl = _mm_add_ps(gl, stepL);
        gr = _mm_add_ps(gr, stepR);
        dc = _mm_add_ps(dc, stepDc);
    }
}
