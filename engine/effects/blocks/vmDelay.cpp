#include "engine/effects/blocks/vmDelay.h"

#include "engine/core/instance/CAEEnv.h"
#include "engine/effects/blocks/vmBlockSupport.h"

#include <xmmintrin.h>

#include <algorithm>

vmDelay::vmDelay(CAEEnv* pEnv, int maxMs)
    : vmSampleRateFollower(pEnv->GetSampleRateInfo()), m_pEnv(pEnv), m_maxMs(std::max(0, maxMs)),
      m_timeMs(static_cast<float>(m_maxMs)), m_fourLane(UsesFourLaneLayout(pEnv))
{
    Allocate();
}

vmDelay::~vmDelay() = default;

float vmDelay::UnitsPerMs() const
{
    const float perMs = m_pEnv->GetSampleRateInfo().GetSamplesPerMs();
    return m_fourLane ? perMs * 0.25f : perMs;
}

void vmDelay::Allocate()
{
    m_allocated = static_cast<int>(UnitsPerMs() * static_cast<float>(m_maxMs));
    // One unit more than the longest length: a length of 0 still reads and writes one unit.
    m_pRing = AllocateAlignedFloats(static_cast<std::size_t>(m_allocated + 1) * Unit());
    m_length = 0;
    Clear();
    SetTime(m_timeMs);
}

void vmDelay::SetFourLane(bool fourLane)
{
    if (fourLane == m_fourLane)
        return;
    m_fourLane = fourLane;
    Allocate();
}

void vmDelay::SetTime(float ms)
{
    m_timeMs = ms;
    const float units = UnitsPerMs() * std::max(0.0f, ms);
    const int length = units < static_cast<float>(m_allocated) ? static_cast<int>(units) : m_allocated;
    if (length > m_length)
        std::fill(m_pRing.get() + m_length * Unit(), m_pRing.get() + length * Unit(), 0.0f);
    m_length = length;
}

void vmDelay::Clear()
{
    std::fill(m_pRing.get(), m_pRing.get() + (m_allocated + 1) * Unit(), 0.0f);
    m_position = 0;
}

void vmDelay::Process(float* dst, const float* src, int frames)
{
    float* const ring = m_pRing.get();
    int position = m_position;
    // A position left beyond a shortened end is read once more and then wraps (the test is >=, never ==).
    if (m_fourLane)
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

void vmDelay::OnSampleRateChanged(const CSampleRateInfo&)
{
    Allocate();
}
