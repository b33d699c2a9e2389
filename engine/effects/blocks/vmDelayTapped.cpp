#include "engine/effects/blocks/vmDelayTapped.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/signal/vmSampleBlock.h"

#include <xmmintrin.h>

#include <algorithm>

namespace
{
// The rings hold the longest tap plus the pan offset and a tick, with room to spare.
constexpr int kRingMarginMs = 10;
constexpr int kMinMaxMs = 10;

// out[i] += ring[start + i] * gain over n samples, wrapping at ringSize.
void AddTapScalar(float* out, const float* ring, int ringSize, int start, int n, float gain)
{
    int index = start;
    for (int i = 0; i < n; ++i)
    {
        out[i] += ring[index] * gain;
        if (++index >= ringSize)
            index = 0;
    }
}

// The same on quads: start, n and ringSize are multiples of 4, the arrays 16-byte aligned.
void AddTapSse(float* out, const float* ring, int ringSize, int start, int n, float gain)
{
    const __m128 g = _mm_set1_ps(gain);
    int index = start;
    for (int i = 0; i < n; i += 4)
    {
        _mm_store_ps(out + i, _mm_add_ps(_mm_load_ps(out + i), _mm_mul_ps(_mm_load_ps(ring + index), g)));
        index += 4;
        if (index >= ringSize)
            index = 0;
    }
}

void WriteRing(float* ring, int ringSize, int start, const float* in, int n)
{
    int index = start;
    for (int i = 0; i < n; ++i)
    {
        ring[index] = in[i];
        if (++index >= ringSize)
            index = 0;
    }
}
} // namespace

vmDelayTapped::vmDelayTapped(CModuleEnv* pEnv, int maxMs)
    : vmSampleRateFollower(pEnv->GetSampleRateInfo()), m_pEnv(pEnv),
      m_maxMs(static_cast<float>(std::max(kMinMaxMs, maxMs))),
      m_left(pEnv, std::max(kMinMaxMs, maxMs) + kRingMarginMs),
      m_right(pEnv, std::max(kMinMaxMs, maxMs) + kRingMarginMs)
{
}

vmDelayTapped::~vmDelayTapped() = default;

void vmDelayTapped::SetFourLane(bool fourLane)
{
    m_left.SetFourLane(fourLane);
    m_right.SetFourLane(fourLane);
    m_writePosition = 0;
    for (int i = 0; i < m_tapCount; ++i)
        ComputeDelays(m_taps[i]);
}

void vmDelayTapped::ComputeDelays(Tap& tap) const
{
    const float quadsPerMs = m_pEnv->GetSampleRateInfo().GetSampleRate() * 0.00025f;
    // A fully panned short tap would ask for a negative time on one side: each side starts at 0.
    tap.leftQuads = std::max(0, static_cast<int>((tap.timeMs + kPanOffsetMs * tap.pan) * quadsPerMs));
    tap.rightQuads = std::max(0, static_cast<int>((tap.timeMs - kPanOffsetMs * tap.pan) * quadsPerMs));
    // A tap is at least one tick long, so its reads never reach what the same tick writes.
    const int quadsPerTick = m_pEnv->GetSampleRateInfo().GetQuadsPerTick();
    if (tap.leftQuads < quadsPerTick || tap.rightQuads < quadsPerTick)
    {
        tap.leftQuads += quadsPerTick;
        tap.rightQuads += quadsPerTick;
    }
}

void vmDelayTapped::AddTap(float timeMs, float gain, float pan)
{
    if (!(timeMs < m_maxMs) || m_tapCount >= kMaxTaps)
        return;
    Tap& tap = m_taps[m_tapCount];
    tap.timeMs = timeMs;
    tap.pan = pan;
    ComputeDelays(tap);
    tap.leftGain = gain;
    tap.rightGain = gain;
    if (pan < 0.0f)
        tap.rightGain = (pan * 0.5f + 1.0f) * gain;
    else if (pan > 0.0f)
        tap.leftGain = (1.0f - pan * 0.5f) * gain;
    ++m_tapCount;
}

void vmDelayTapped::Clear()
{
    m_left.Clear();
    m_right.Clear();
}

void vmDelayTapped::Process(vmSampleBlock& output, const vmSampleBlock& input)
{
    const int n = input.GetSamplesPerTick();
    const int ringSize = m_left.GetRingSamples();
    const bool fourLane = IsFourLane();
    for (int t = 0; t < m_tapCount; ++t)
    {
        const Tap& tap = m_taps[t];
        const int sides[2] = {tap.leftQuads, tap.rightQuads};
        const float gains[2] = {tap.leftGain, tap.rightGain};
        float* const outs[2] = {output.GetLeft(), output.GetRight()};
        const float* const rings[2] = {m_left.GetRing(), m_right.GetRing()};
        for (int side = 0; side < 2; ++side)
        {
            const int delay = std::min(GetHeardDelay(sides[side]), ringSize);
            int start = m_writePosition - delay;
            if (start < 0)
                start += ringSize;
            if (fourLane)
                AddTapSse(outs[side], rings[side], ringSize, start, n, gains[side]);
            else
                AddTapScalar(outs[side], rings[side], ringSize, start, n, gains[side]);
        }
    }
    WriteRing(m_left.GetRing(), ringSize, m_writePosition, input.GetLeft(), n);
    WriteRing(m_right.GetRing(), ringSize, m_writePosition, input.GetRight(), n);
    m_writePosition = (m_writePosition + n) % ringSize;
}

void vmDelayTapped::OnSampleRateChanged(const CSampleRateInfo&)
{
    // The rings follow the rate through their own listeners; the taps depend only on the rate.
    m_writePosition = 0;
    for (int i = 0; i < m_tapCount; ++i)
        ComputeDelays(m_taps[i]);
}
