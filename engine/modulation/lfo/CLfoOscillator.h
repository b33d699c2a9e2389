#pragma once
// The oscillator of an LFO channel, stepped once per LFO step (about every 5 ms): a variable-symmetry
// triangle between min and max that turns at its peaks with the exact overshoot carried into the other
// slope, so a period lasts stepRate / frequency steps whatever the pulse width, shaped by the chosen wave.
//
// Waveform codes (the oscillators' numbering): 1 triangle (-1..1), 2 sine (0..1 shaped), 3 |sine|, 5
// random (one new noise value per period), 8 square (+1 rising, -1 falling), 101 a custom wave (the triangle
// runs over half a 4096-point table, 0..2047: rising it reads the wave's first half, falling its second, so
// one period plays the whole wave and pulse width moves the point between the halves); any other code, and
// 101 without a wave, plays the triangle. A request for a new code is applied at the next step; the value
// carries over into the new range.
//
// Owned by its CLfoChannel. Step, Restart and the setters run on the audio thread; RequestWaveform and
// SetTriggerPhase may come from the thread that sets a parameter (atomic words). A custom wave's set must
// outlive the oscillator; its tables are read inside a block or under the program lock.

#include "engine/dsp/CNoise.h"
#include "engine/dsp/wavetable/vmWaveTable.h"

#include <atomic>

class vmWaveDescSet;

class CLfoOscillator
{
public:
    static constexpr int kCodeTriangle = 1;
    static constexpr int kCodeSine = 2;
    static constexpr int kCodeArch = 3;
    static constexpr int kCodeRandom = 5;
    static constexpr int kCodeSquare = 8;
    static constexpr int kCodeCustom = 101;

    // State codes: rising, and rising + 1 falling.
    static constexpr int kStateSquare = 2;
    static constexpr int kStateTriangle = 4;
    static constexpr int kStateSine = 6;
    static constexpr int kStateArch = 8;
    static constexpr int kStateRandom = 10;
    static constexpr int kStateCustom = 12;
    // A custom wave's triangle turns at the middle of the table; falling it reads from the top index down.
    static constexpr double kCustomMax = 2047.0;
    static constexpr float kCustomTop = 4095.0f;

    // pNoise: the environment's noise (the random wave); may be null (the random wave then holds 0).
    CLfoOscillator(CNoise* pNoise, int noiseIndex);

    // pWave: the wave a custom code plays (ignored by the other codes).
    void RequestWaveform(int code, const vmWaveDescSet* pWave = nullptr)
    {
        m_requestedWave.store(pWave, std::memory_order_relaxed);
        m_requestedCode.store(code, std::memory_order_release);
    }
    // Steps per second.
    void SetStepRate(float stepsPerSecond);
    void SetFrequency(float freqHz);
    // -1..1; the triangle rises for (pulseWidth + 1) / 2 of its period.
    void SetPulseWidth(float pulseWidth);
    // Phase 0..1 at which Restart starts the wave: 0.5 is the middle of the range, rising.
    void SetTriggerPhase(float phase) { m_triggerPhase.store(phase, std::memory_order_relaxed); }

    // The next value, -1..1.
    float Step();
    // Starts the wave at the trigger phase.
    void Restart();
    // The value and direction the trigger phase gives with the current waveform and pulse width.
    float TriggerValue(bool& falling);

    int GetCode() const { return m_code; }
    int GetState() const { return m_state; }
    bool IsRising() const { return (m_state & 1) == 0; }
    double GetValue() const { return m_y; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetMiddle() const { return (m_min + m_max) * 0.5; }
    float GetFrequency() const { return m_freqHz; }
    float GetPulseWidth() const { return m_pulseWidth; }
    const vmWaveDescSet* GetWave() const { return m_pWave; }
    // The mip levels each half of a custom wave reads.
    const vmWaveTableBlend& GetRisingBlend() const { return m_risingBlend; }
    const vmWaveTableBlend& GetFallingBlend() const { return m_fallingBlend; }

private:
    void ApplyRequest();
    void SetWaveform(int code, const vmWaveDescSet* pWave);
    void UpdateIncrements(); // and a custom wave's blends
    void FindBlends(double freqHz, double duty);
    float Shape(double previous);

    std::atomic<int> m_requestedCode{kCodeTriangle};
    std::atomic<const vmWaveDescSet*> m_requestedWave{nullptr};
    std::atomic<float> m_triggerPhase{0.5f};
    int m_code = -1;
    const vmWaveDescSet* m_pWave = nullptr;
    vmWaveTableBlend m_risingBlend;
    vmWaveTableBlend m_fallingBlend;
    int m_risingState = kStateTriangle;
    int m_state = kStateTriangle;
    double m_y = 0.0;
    double m_min = -1.0;
    double m_max = 1.0;
    double m_riseIncrement = 0.0;
    double m_fallIncrement = 0.0;
    double m_topRatio = 1.0;
    double m_bottomRatio = 1.0;
    float m_stepRate = 200.0f;
    float m_freqHz = 0.0f;
    float m_pulseWidth = 0.0f;
    float m_held = 0.0f;
    CNoise* m_pNoise;
    CNoiseReader m_reader;
};
