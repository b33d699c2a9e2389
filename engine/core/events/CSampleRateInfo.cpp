/*
 * Keeps a sample rate together with the sizes computed from it. Derive sets all of them in one go,
 * so they always belong to the same rate. Set checks the rate before changing anything and
 * notifies last, so a listener that reads the getters finds the new values complete.
 */
#include "engine/core/events/CSampleRateInfo.h"

#include "engine/core/events/vmEventIds.h"

#include <cmath>

namespace
{
constexpr int kTableRates[] = {32000, 44100, 48000, 88200, 96000, 176400, 192000};
constexpr int kFramesPerQuad = 4;
// One tick is about a millisecond: rate / 1000 frames, rounded down to whole groups of four.
constexpr int kRatePerQuadPerMs = 1000 * kFramesPerQuad;
} // namespace

CSampleRateInfo::CSampleRateInfo()
{
    Derive(kDefaultSampleRate);
}

bool CSampleRateInfo::IsAcceptedRate(float rateHz)
{
    return std::isfinite(rateHz) && rateHz >= kMinSampleRate && rateHz <= kMaxSampleRate;
}

bool CSampleRateInfo::IsTableRate(float rateHz)
{
    if (!IsAcceptedRate(rateHz))
        return false;
    // The fraction is cut off, so 44100.5 Hz still matches the 44100 entry.
    const int wholeRate = static_cast<int>(rateHz);
    for (int tableRate : kTableRates)
    {
        if (tableRate == wholeRate)
            return true;
    }
    return false;
}

int CSampleRateInfo::QuadsPerTickForRate(float rateHz)
{
    const int quads = static_cast<int>(rateHz) / kRatePerQuadPerMs;
    return quads < 1 ? 1 : quads;
}

bool CSampleRateInfo::Set(float rateHz)
{
    if (!IsAcceptedRate(rateHz))
        return false;
    if (rateHz == m_sampleRate)
        return true;
    Derive(rateHz);
    Notify(kEventSampleRateChanged, 0, nullptr);
    return true;
}

void CSampleRateInfo::Derive(float rateHz)
{
    m_sampleRate = rateHz;
    m_halfRate = rateHz * 0.5f;
    m_samplesPerMs = rateHz * 0.001f;
    m_samplePeriod = 1.f / rateHz;
    m_doublePeriod = 2.f / rateHz;
    m_quadsPerTick = QuadsPerTickForRate(rateHz);
    // At 44100 Hz, 11 groups give a tick of 44 frames, just under a millisecond.
    m_samplesPerTick = m_quadsPerTick * kFramesPerQuad;
}
