#pragma once

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/dsp/osc/vmBandlimitedImpulseTableMgr.h"

#include <algorithm>

// Where an impulse at a fractional position lands: the first sample its taps cover and the table row of its
// fraction. Positions before the tick start at sample 0, and the first sample stays within the tick, so the
// taps never leave the buffer (a tick plus the 32-sample tail).
struct vmOscImpulsePosition
{
    int base;
    int row;

    vmOscImpulsePosition(float position, int samplesPerTick)
    {
        position = std::max(position, 0.0f);
        base = std::min(static_cast<int>(position), samplesPerTick - 1);
        row = std::clamp(
            static_cast<int>((position - static_cast<float>(base)) * vmBandlimitedImpulseTableMgr::kRows), 0,
            vmBandlimitedImpulseTableMgr::kRows - 1);
    }
};

// Grows a buffer of the band-limited engines to `ticks` ticks plus `extra` values. Sized for the largest tick
// of the supported rates, so that only a larger tick (a rate beyond them) allocates.
template <typename Buffer>
void GrowTickBuffer(Buffer& buffer, const CSampleRateInfo& rateInfo, int ticks, int extra)
{
    const int tick = std::max(rateInfo.GetSamplesPerTick(), CSampleRateInfo::kMaxTableSamplesPerTick);
    const std::size_t size = static_cast<std::size_t>(ticks * tick + extra);
    if (buffer.size() < size)
        buffer.resize(size);
}
