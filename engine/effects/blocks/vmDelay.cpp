/*
 * Delays a signal by swapping each input unit with the value its ring slot received one round
 * earlier, so a single position serves both reading and writing. Changing the time only moves the
 * wrap point; a new rate or layout rebuilds the ring silent and applies the stored time again.
 */
#include "engine/effects/blocks/vmDelay.h"

#include <xmmintrin.h>

#include <algorithm>

vmDelay::vmDelay(CModuleEnv* pEnv, int maxMs)
    : vmDelayRings(pEnv, 1, maxMs), m_timeMs(static_cast<float>(GetMaxMs()))
{
    Allocate();
}

vmDelay::~vmDelay() = default;

void vmDelay::Allocate()
{
    AllocateRings(static_cast<int>(UnitsPerMs() * static_cast<float>(GetMaxMs())));
    // The old length counted units of the previous ring; from 0, SetTime measures growth from the
    // new ring's start.
    m_length = 0;
    Clear();
    SetTime(m_timeMs);
}

void vmDelay::SetTime(float ms)
{
    m_timeMs = ms;
    m_length = MoveRingEnd(RingStart(0), m_length, UnitsPerMs() * std::max(0.0f, ms));
}

void vmDelay::Clear()
{
    ClearRings();
    m_position = 0;
}

void vmDelay::Process(float* dst, const float* src, int frames)
{
    float* const ring = RingStart(0);
    int position = m_position;
    // A position left beyond a shortened end is read once more and then wraps (the test is >=, never ==).
    if (IsFourLane())
    {
        for (int i = 0; i < frames; i += 4)
        {
            const __m128 in = _mm_load_ps(src + i);
            _mm_store_ps(dst + i, _mm_load_ps(ring + 4 * position));
            _mm_store_ps(ring + 4 * position, in);
            if (++position >= m_length)
                position = 0;
        }
    }
    else
    {
        for (int i = 0; i < frames; ++i)
        {
            const float in = src[i];
            dst[i] = ring[position];
            ring[position] = in;
            if (++position >= m_length)
                position = 0;
        }
    }
    m_position = position;
}
