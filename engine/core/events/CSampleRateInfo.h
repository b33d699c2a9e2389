#pragma once

#include "engine/core/events/vmEventSource.h"

// The sample-rate record of an instance: the rate in Hz and the sizes derived from it, above all the tick
// (about one millisecond, a whole number of four-frame groups) that the block loop renders at a time.
// A member of the environment, built at 44100 Hz. Set is called by the host's rate call, on its thread, while
// no block runs (the audio thread's gate is held), and sends kEventSampleRateChanged to the listeners, which
// rebuild what depends on the rate there; the getters may be read from any thread.
class CSampleRateInfo : public vmEventSource
{
public:
    static constexpr float kDefaultSampleRate = 44100.f;
    // Rates outside this range are refused: below it the derived periods overflow, above it no audio
    // interface runs, and the tick sizes stay far from integer overflow.
    static constexpr float kMinSampleRate = 1.f;
    static constexpr float kMaxSampleRate = 768000.f;
    // Largest tick of the seven rates the synthesizer is tuned for (192 kHz).
    static constexpr int kMaxTableSamplesPerTick = 192;

    CSampleRateInfo();

    // Stores a new rate, recomputes the derived sizes and sends kEventSampleRateChanged (value 0, sender
    // null). The same rate again changes nothing and sends nothing. A rate that is not finite or lies
    // outside kMinSampleRate..kMaxSampleRate is refused: the old rate stays and false is returned so that
    // the caller can log it.
    bool Set(float rateHz);

    float GetSampleRate() const { return m_sampleRate; }
    float GetHalfRate() const { return m_halfRate; }
    float GetSamplesPerMs() const { return m_samplesPerMs; }
    float GetSamplePeriod() const { return m_samplePeriod; }
    float GetDoublePeriod() const { return m_doublePeriod; }
    int GetQuadsPerTick() const { return m_quadsPerTick; }
    int GetSamplesPerTick() const { return m_samplesPerTick; }

    // Four-frame groups per tick for a rate: 8 at 32 kHz, 11 at 44.1 kHz, 12 at 48 kHz, 22 at 88.2 kHz,
    // 24 at 96 kHz, 44 at 176.4 kHz, 48 at 192 kHz, i.e. the whole rate divided by 4000; never below 1,
    // because a tick of no frames would stall the block loop. rateHz must be an accepted rate.
    static int QuadsPerTickForRate(float rateHz);

    // True for the seven rates the synthesizer is tuned for; any other accepted rate still runs, with the
    // tick derived by QuadsPerTickForRate.
    static bool IsTableRate(float rateHz);
    static bool IsAcceptedRate(float rateHz);

private:
    void Derive(float rateHz);

    float m_sampleRate = 0.f;
    float m_halfRate = 0.f;
    float m_samplesPerMs = 0.f;
    float m_samplePeriod = 0.f;
    float m_doublePeriod = 0.f;
    int m_quadsPerTick = 0;
    int m_samplesPerTick = 0;
};
