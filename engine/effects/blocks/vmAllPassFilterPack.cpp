/*
 * Runs a tick through four delay stages, one whole stage at a time, in a scalar or a four-lane
 * form. Allocate places the rings, clears them and re-applies the requested times; SetDelays alone
 * only moves the ring ends.
 */
#include "engine/effects/blocks/vmAllPassFilterPack.h"

#include "engine/effects/blocks/vmBlockSupport.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstring>

void AllPassStageScalar(float* ring, int length, int& position, float gain, float* x, int frames)
{
    int p = position;
    // With length 2, gain 0.5 and an input of 1 followed by zeros, the output is -1, 0, 1, 0, 0.5:
    // the stored 1 returns after two samples, and half of it is stored again.
    for (int i = 0; i < frames; ++i)
    {
        const float b = ring[p];
        const float in = x[i];
        ring[p] = FlushZeroExponent(in + gain * b);
        x[i] = b - in;
        if (++p >= length)
            p = 0;
    }
    position = p;
}

void AllPassStageSse(float* ring, int length, int& position, float gain, float* x, int frames)
{
    const __m128 g = _mm_set1_ps(gain);
    int p = position;
    for (int i = 0; i < frames; i += 4)
    {
        // A position counts quads, hence the factor 4. The aligned load faults on an address that
        // is not a multiple of 16.
        const __m128 b = _mm_load_ps(ring + 4 * p);
        const __m128 in = _mm_load_ps(x + i);
        _mm_store_ps(ring + 4 * p, _mm_add_ps(in, _mm_mul_ps(g, b)));
        _mm_store_ps(x + i, _mm_sub_ps(b, in));
        if (++p >= length)
            p = 0;
    }
    position = p;
}

vmAllPassFilterPack::vmAllPassFilterPack(CModuleEnv* pEnv, int maxMs) : vmDelayRings(pEnv, 4, maxMs)
{
    for (float& time : m_timeMs)
        time = static_cast<float>(GetMaxMs());
    // Comes after the times are set, because Allocate applies them.
    Allocate();
}

vmAllPassFilterPack::~vmAllPassFilterPack() = default;

void vmAllPassFilterPack::Allocate()
{
    // Ten units of headroom over the longest stage.
    AllocateRings(10 + static_cast<int>(UnitsPerMs()) * GetMaxMs());
    for (int stage = 0; stage < 4; ++stage)
    {
        m_pRing[stage] = RingStart(stage);
        m_length[stage] = 0;
    }
    Clear();
    const float times[4] = {m_timeMs[0], m_timeMs[1], m_timeMs[2], m_timeMs[3]};
    SetDelays(times);
}

void vmAllPassFilterPack::SetDelays(const float (&ms)[4])
{
    for (int stage = 0; stage < 4; ++stage)
    {
        // Keeps the time as requested, not as rounded to units, so a reallocation at another rate
        // starts from the exact value.
        m_timeMs[stage] = ms[stage];
        m_length[stage] =
            MoveRingEnd(m_pRing[stage], m_length[stage], UnitsPerMs() * std::max(0.0f, ms[stage]));
    }
}

void vmAllPassFilterPack::SetGains(const float (&g)[4])
{
    std::copy(g, g + 4, m_gain);
}

void vmAllPassFilterPack::Clear()
{
    ClearRings();
    std::fill(m_position, m_position + 4, 0);
}

void vmAllPassFilterPack::Process(float* output, const float* input, int frames)
{
    // In-place use skips the copy; partly overlapping buffers are not allowed with memcpy.
    if (output != input)
        std::memcpy(output, input, sizeof(float) * static_cast<std::size_t>(frames));
    // Stage after stage over the whole tick: every stage delays by at least one unit, so this equals the
    // stages in series sample by sample.
    for (int stage = 0; stage < 4; ++stage)
    {
        if (IsFourLane())
            AllPassStageSse(m_pRing[stage], m_length[stage], m_position[stage], m_gain[stage], output,
                            frames);
        else
            AllPassStageScalar(m_pRing[stage], m_length[stage], m_position[stage], m_gain[stage], output,
                               frames);
    }
}
