#pragma once

#include "engine/core/services/vmAlignedFloats.h"
#include "engine/dsp/vmSampleRateFollower.h"

#include <cstdlib>
#include <memory>

class vmRandomGenerator;

// One user's cursor into the shared noise buffer. Every fetch hands out one tick of values and jumps stride
// ticks on, so users with different strides read uncorrelated stretches of the same buffer.
struct CNoiseReader
{
    int position = 0;    // index of the next value in the buffer
    int stride = 0;      // ticks per jump, from the stride table
    int step = 0;        // values per jump: stride x tick length
    int generation = -1; // the buffer build the reader was set up for
    int voice = 0;       // 0..255; the reader starts voice ticks into the buffer
    int strideIndex = 0; // 0..kStrides-1
};

// The environment's single source of white noise: a buffer of zero-mean values in about -0.98..0.98, 2048
// ticks long (at least two seconds at every supported rate), shared by every oscillator that plays noise and
// by the random modulation sources. The values come from the engine's generator of the C runtime's sequence,
// so noise sounds as it always did.
//
// Built at construction with room for the highest supported rate, and refilled in place when the sample rate
// changes (audio thread, between blocks). GetReader is called when users are built; Fetch on the audio
// thread.
class CNoise : public vmSampleRateFollower
{
public:
    static constexpr int kStrides = 25;
    // Makes rand()'s 0..32767 span 0..1.96 before the mean is removed.
    static constexpr float kRandScale = 5.9818107e-05f;

    CNoise(CSampleRateInfo& rateInfo, vmRandomGenerator& random);

    // A new reader for a voice (its low 8 bits count); each reader takes the next stride of the table,
    // starting with the second and wrapping after the last.
    CNoiseReader GetReader(int voiceIndex);

    // Sets a reader back to its voice's start for the current buffer, keeping its voice and stride.
    void RefreshReader(CNoiseReader& reader) const;

    // Copies frames values at the reader's position into dst and moves the reader one jump on. A reader set
    // up for an earlier build is refreshed first.
    void Fetch(CNoiseReader& reader, float* dst, int frames) const;

    // One value for a reader that draws single values (random modulation sources, the LFO's random wave):
    // the reader moves stride values on, wrapping at the end, and the value there is returned. A reader set
    // up for an earlier build is refreshed first.
    float Next(CNoiseReader& reader) const;

    const float* GetBuffer() const { return m_pBuffer.get(); }
    int GetLength() const { return m_length; }
    int GetGeneration() const { return m_generation; }
    int GetTickLength() const { return m_tickLength; }

    // Values needed for a rate: 1024 ticks, doubled until they last two seconds, limited to capacity. A tick
    // below one value (a rate without a tick) counts as one value, so the doubling always ends.
    static int BufferLength(int samplesPerTick, float rateHz, int capacity);

protected:
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    void Build(const CSampleRateInfo& rateInfo);

    vmAlignedFloats m_pBuffer;
    int m_capacity = 0;
    int m_length = 0;
    int m_tickLength = 1;
    int m_strideCounter = 0;
    int m_generation = 0;
    vmRandomGenerator& m_random;
};
