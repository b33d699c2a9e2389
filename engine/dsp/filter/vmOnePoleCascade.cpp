/*
 * Runs a chain of first-order sections over a block, either section by section for each sample or
 * all four at once. Both forms read the same coefficients but carry their history in separate
 * fields, so each continues only from its own earlier blocks.
 */
#include "engine/dsp/filter/vmOnePoleCascade.h"

#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

namespace
{
constexpr int kSections = 4;

// Zero and denormals (exponent field 0) become 0; a denormal fed back would slow every later sample.
inline float FlushDenormal(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Infinities and NaNs have a nonzero exponent field, so they pass through unchanged.
    return (bits & 0x7F800000u) == 0 ? 0.0f : value;
}
} // namespace

void vmOnePoleCascadeState::Clear()
{
    for (int k = 0; k < kSections; ++k)
    {
        x[k] = y[k] = 0.0f;
        xLanes[k] = yLanes[k] = pipeline[k] = 0.0f;
    }
}

void OnePoleCascadeScalar(vmOnePoleCascadeState& state, int lastSection, float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
    {
        float signal = src[i];
        for (int k = 0; k <= lastSection; ++k)
        {
            const float out =
                FlushDenormal(state.x[k] * state.b1[k] + state.y[k] * state.a1[k] + signal * state.b0[k]);
            // Stored only now, because out needed the section's previous input and output.
            state.x[k] = signal;
            state.y[k] = out;
            signal = out;
        }
        dst[i] = signal;
    }
}

void OnePoleCascadeSse(vmOnePoleCascadeState& state, int lastSection, float* dst, const float* src, int n)
{
    const __m128 b0 = _mm_load_ps(state.b0);
    const __m128 b1 = _mm_load_ps(state.b1);
    const __m128 a1 = _mm_load_ps(state.a1);
    __m128 x = _mm_load_ps(state.xLanes);
    __m128 y = _mm_load_ps(state.yLanes);
    __m128 pipeline = _mm_load_ps(state.pipeline);
    alignas(16) float lanes[kSections];
    for (int i = 0; i < n; ++i)
    {
        pipeline = _mm_move_ss(pipeline, _mm_set_ss(src[i]));
        y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, b1), _mm_mul_ps(y, a1)), _mm_mul_ps(pipeline, b0));
        x = pipeline;
        _mm_store_ps(lanes, y);
        // With lastSection = 2, the sample read at step i leaves lane 2 at step i + 2.
        dst[i] = lanes[lastSection];
        // Each section's output becomes the next section's input; lane 0 is overwritten by the next sample.
        pipeline = _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 1, 0, 3));
    }
    _mm_store_ps(state.xLanes, x);
    _mm_store_ps(state.yLanes, y);
    // Lanes 1 to 3 hold outputs still on their way to the next section; without them the next
    // block would start with wrong inputs.
    _mm_store_ps(state.pipeline, pipeline);
}
