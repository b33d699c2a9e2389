#pragma once
// What every channel of one spline envelope shares: whether the envelope is in use, its parameters (read
// live), the sampled table and the time step per control tick.
//
// Owned by its CEnvelope. The table is rebuilt on host or GUI threads and published by a pointer swap
// (vmPublishedTable); channels read it on the audio thread.

#include "engine/core/params/CParameter.h"
#include "engine/core/services/vmPublishedTable.h"

#include <atomic>

struct CEnvelopePlayback
{
    // Time units: 1000 per quarter-note beat, 60 beats in the table.
    static constexpr int kTableLength = 60000;
    static constexpr int kTableSize = kTableLength - 1;
    static constexpr int kUnitsPerBeat = 1000;

    CEnvelopePlayback() : table(kTableLength, 0.0f) {}

    // The table at time t (units), interpolated; 0 beyond the table's end or for a time that is no number.
    float GetTableValue(float t) const
    {
        if (!(t >= 0.0f) || t >= static_cast<float>(kTableSize - 1))
            return 0.0f;
        const int i = static_cast<int>(t);
        const float* values = table.Read();
        return values[i] + (values[i + 1] - values[i]) * (t - static_cast<float>(i));
    }

    std::atomic<bool> active{true};
    CParameter* pLoopStart = nullptr;
    CParameter* pRelStart = nullptr;
    CParameter* pEnvEnd = nullptr;
    CParameter* pSmoothing = nullptr;
    CParameter* pSense = nullptr;
    vmPublishedTable<float> table;
    // Units per tick: tempo / 60 (2 at 120 bpm).
    std::atomic<float> timeStep{2.0f};
};
