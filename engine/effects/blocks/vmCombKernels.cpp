/*
 * Runs four damped feedback combs over a block, one sample at a time or in quads, and adds their
 * signed sum to acc. Each step reads a lane's oldest ring value, smooths it with the lane's state,
 * stores the input plus the fed-back result in the same slot and advances. Since acc receives the
 * smoothed ring value, an input is first heard after one trip round its lane's ring. Positions and
 * states stay in vmCombLanes, so consecutive blocks join up.
 */
#include "engine/effects/blocks/vmCombKernels.h"

#include "engine/effects/blocks/vmBlockSupport.h"

#include <xmmintrin.h>

namespace
{
inline float BoundStore(float x)
{
    // NaN alone differs from itself. Both comparisons below would be false for it and let it
    // recirculate.
    if (x != x)
        return 0.0f;
    return x > kCombStoreLimit ? kCombStoreLimit : (x < -kCombStoreLimit ? -kCombStoreLimit : x);
}

inline __m128 BoundStore(__m128 x)
{
    const __m128 limit = _mm_set1_ps(kCombStoreLimit);
    // The ordered compare gives an all-ones mask for a number and zero for NaN, so the AND makes
    // NaN 0 before the clamp.
    x = _mm_and_ps(_mm_cmpord_ps(x, x), x);
    return _mm_min_ps(_mm_max_ps(x, _mm_sub_ps(_mm_setzero_ps(), limit)), limit);
}
} // namespace

void CombPackScalar(vmCombLanes& lanes, float* acc, const float* in0, const float* in1, const float* in2,
                    const float* in3, int frames)
{
    const float* const inputs[4] = {in0, in1, in2, in3};
    for (int i = 0; i < frames; ++i)
    {
        float damped[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            float* const slot = lanes.ring[lane] + lanes.position[lane];
            // With damping 0.25, state 0 and ring values 1 then 0, d is 0.75 and then 0.1875.
            const float d =
                FlushZeroExponent(lanes.complement[lane] * *slot + lanes.damping[lane] * lanes.state[lane]);
            lanes.state[lane] = d;
            damped[lane] = d;
            *slot = BoundStore(FlushZeroExponent(inputs[lane][i] + lanes.gain[lane] * d));
            if (++lanes.position[lane] >= lanes.length[lane])
                lanes.position[lane] = 0;
        }
        acc[i] += (damped[0] + damped[1]) - (damped[2] + damped[3]);
    }
}

void CombPackSse(vmCombLanes& lanes, float* acc, const float* in0, const float* in1, const float* in2,
                 const float* in3, int frames)
{
    const __m128 gain = _mm_load_ps(lanes.gain);
    const __m128 damping = _mm_load_ps(lanes.damping);
    const __m128 complement = _mm_load_ps(lanes.complement);
    __m128 state = _mm_load_ps(lanes.state);
    for (int i = 0; i < frames; i += 4)
    {
        // Rows: the lanes' quads; after the transpose each row holds one sample position of all lanes.
        __m128 x0 = _mm_load_ps(lanes.ring[0] + 4 * lanes.position[0]);
        __m128 x1 = _mm_load_ps(lanes.ring[1] + 4 * lanes.position[1]);
        __m128 x2 = _mm_load_ps(lanes.ring[2] + 4 * lanes.position[2]);
        __m128 x3 = _mm_load_ps(lanes.ring[3] + 4 * lanes.position[3]);
        _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
        __m128 d[4] = {x0, x1, x2, x3};
        // Each row is one moment across the lanes, so the rows must be taken in order: each needs
        // the state left by the one before.
        for (__m128& sample : d)
        {
            sample = _mm_add_ps(_mm_mul_ps(complement, sample), _mm_mul_ps(damping, state));
            state = sample;
        }
        __m128 v0 = _mm_load_ps(in0 + i);
        __m128 v1 = _mm_load_ps(in1 + i);
        __m128 v2 = _mm_load_ps(in2 + i);
        __m128 v3 = _mm_load_ps(in3 + i);
        _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
        v0 = BoundStore(_mm_add_ps(v0, _mm_mul_ps(gain, d[0])));
        v1 = BoundStore(_mm_add_ps(v1, _mm_mul_ps(gain, d[1])));
        v2 = BoundStore(_mm_add_ps(v2, _mm_mul_ps(gain, d[2])));
        v3 = BoundStore(_mm_add_ps(v3, _mm_mul_ps(gain, d[3])));
        // Back to one row per lane, as the ring stores and the sum over lanes need.
        _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
        _MM_TRANSPOSE4_PS(d[0], d[1], d[2], d[3]);
        const __m128 stores[4] = {v0, v1, v2, v3};
        for (int lane = 0; lane < 4; ++lane)
        {
            _mm_store_ps(lanes.ring[lane] + 4 * lanes.position[lane], stores[lane]);
            if (++lanes.position[lane] >= lanes.length[lane])
                lanes.position[lane] = 0;
        }
        const __m128 sum = _mm_sub_ps(_mm_add_ps(d[0], d[1]), _mm_add_ps(d[2], d[3]));
        _mm_store_ps(acc + i, _mm_add_ps(_mm_load_ps(acc + i), sum));
    }
    _mm_store_ps(lanes.state, state);
}
