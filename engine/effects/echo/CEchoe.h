#pragma once
// One delay line of the echo: a ring of int(maximum x samples per ms) + 10 samples (a token size in an
// instance that renders nothing) whose read position trails the write position by the delay. A line with a
// maximum of 0 ms holds no long memory; the echo swaps in 4000 ms lines only while it is the selected effect
// of a working slot.
//
// Owned by CEchoeLinePair. Built and freed on the thread that changes the slot's selection; SetDelay, Clear
// and MatchSampleRate run under the program lock; WriteRead on the audio thread. Times in ms.

#include "engine/effects/blocks/CAudioBuffer.h"

class CModuleEnv;

class CEchoe
{
public:
    CEchoe(CModuleEnv* pEnv, float maxMs);

    CEchoe(const CEchoe&) = delete;
    CEchoe& operator=(const CEchoe&) = delete;

    // Clamped to the maximum; the line then delays by exactly int(ms x samples per ms) samples.
    void SetDelay(float ms);
    // Zeroes the ring and re-applies the delay.
    void Clear();
    // Resizes the ring when it was sized for another rate (a rate change or a line built before one), and
    // re-applies the delay; false when nothing changed. Allocates.
    bool MatchSampleRate();

    // Writes x and returns the sample delay samples older (x itself for a delay of 0).
    float WriteRead(float x)
    {
        m_buffer.Write(x);
        return m_buffer.Read();
    }

    float GetMaxMs() const { return m_maxMs; }
    float GetDelayMs() const { return m_delayMs; }
    int GetDelaySamples() const { return m_delaySamples; }
    int GetRingSize() const { return m_buffer.GetSize(); }

private:
    // int(maxMs x samplesPerMs) + 10, or a token size in an instance that renders nothing.
    int RingSize(float maxMs, float samplesPerMs) const;

    CModuleEnv* m_pEnv;
    CAudioBuffer m_buffer;
    float m_samplesPerMs;
    float m_maxMs;
    float m_delayMs = 0.0f;
    int m_delaySamples = 0;
};
