/*
 * Keeps a ring's read offset matching a delay requested in ms: SetDelay alone does the conversion,
 * and both clearing and a rate change finish by calling it again with the stored request.
 */
#include "engine/effects/echo/CEchoe.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"

#include <algorithm>

namespace
{
// Spare samples beyond the longest delay.
constexpr int kRingMargin = 10;
// The ring of an instance that renders nothing: the read offset wraps into it whatever the delay.
constexpr int kQuietRingSize = 64;
} // namespace

int CEchoe::RingSize(float maxMs, float samplesPerMs) const
{
    // 4000 ms at 48 samples per ms gives 192010; 0 ms still gives 10.
    const int size = static_cast<int>(maxMs * samplesPerMs) + kRingMargin;
    return m_pEnv->RendersAudio() ? size : std::min(size, kQuietRingSize);
}

// RingSize reads m_pEnv, so that member must stay declared before m_buffer.
CEchoe::CEchoe(CModuleEnv* pEnv, float maxMs)
    : m_pEnv(pEnv), m_buffer(RingSize(maxMs, pEnv->GetSampleRateInfo().GetSamplesPerMs())),
      m_samplesPerMs(pEnv->GetSampleRateInfo().GetSamplesPerMs()), m_maxMs(maxMs)
{
}

void CEchoe::SetDelay(float ms)
{
    // The request is kept unclamped; only the offset is limited.
    m_delayMs = ms;
    const float clamped = std::max(0.0f, std::min(ms, m_maxMs));
    m_delaySamples = static_cast<int>(m_samplesPerMs * clamped);
    m_buffer.SetReadOffset(-m_delaySamples);
}

void CEchoe::Clear()
{
    m_buffer.Clear(0);
    SetDelay(m_delayMs);
}

bool CEchoe::MatchSampleRate()
{
    const float samplesPerMs = m_pEnv->GetSampleRateInfo().GetSamplesPerMs();
    if (samplesPerMs == m_samplesPerMs)
        return false;
    // Set before SetDelay, which converts with it.
    m_samplesPerMs = samplesPerMs;
    m_buffer.Resize(RingSize(m_maxMs, samplesPerMs));
    m_buffer.Clear(0);
    SetDelay(m_delayMs);
    return true;
}
