#pragma once

class CSampleRateInfo;
class vmPwmCoeffTable;

// A triangle whose rising and falling slopes may differ (duty = the rising share of the period), advanced
// with an exact turnaround at its peaks: the overshoot past a peak is converted into the other slope, so a
// period lasts exactly rate / f samples whatever the duty. The smooth oscillator shapes rest on it.
//
// Owned by an oscillator engine or an oscillator channel; audio thread only. The owner calls OnRateChanged
// after a sample-rate change (between blocks).
class vmOscTriangle
{
public:
    vmOscTriangle(const CSampleRateInfo& rateInfo, const vmPwmCoeffTable& pwmTable);

    // Frequency in Hz, limited to 0..half the rate (0 stands still); duty 0..1.
    void SetFrequency(float freqHz, float duty);
    void Render(float* out, int frames);
    // Duty 0.5; per sample the frequency is scaled by 1 + depth x source (source clamped to -1..1).
    void RenderFM(float* out, int frames, const float* source, float depth);
    // One sample, or a fraction of one (advance 0..1).
    float Step() { return Advance(1.0); }
    float Advance(double samples);

    void Restart();
    // The fraction of a period elapsed since the start state (minimum, rising), in [0, 1).
    double GetPosition() const;
    // Puts the triangle at position p of its period (counted from the middle, rising) and advances it by
    // the given fraction of a sample.
    void SetPosition(double advance, double p);
    void OnRateChanged();

    double GetValue() const { return m_y; }
    bool IsRising() const { return m_rising; }
    void SetState(double value, bool rising)
    {
        m_y = value;
        m_rising = rising;
    }
    float GetFrequency() const { return m_freqHz; }
    float GetDutyUsed() const { return m_dutyUsed; }

private:
    static constexpr double kMin = 0.0;
    static constexpr double kMax = 1.0;

    const CSampleRateInfo& m_rateInfo;
    const vmPwmCoeffTable& m_pwmTable;
    double m_y = kMin;
    bool m_rising = true;
    float m_freqHz = 440.0f;
    float m_duty = 0.5f;
    float m_dutyUsed = 0.5f;
    double m_riseIncrement = 0.0;
    double m_fallIncrement = 0.0;
    double m_topRatio = 1.0;
    double m_bottomRatio = 1.0;
};
