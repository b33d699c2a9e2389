#pragma once

#include <algorithm>

// A plain ramp between start and end (0 and 1 unless set): the master clock of hard sync, which runs it from
// end down to start. Audio thread only.
class vmOscNaiveSaw
{
public:
    // Limited to half the rate; 0 (or below) stands still.
    void SetFrequency(float freqHz, float rateHz)
    {
        const float f = freqHz > 0.0f ? std::min(freqHz, rateHz * 0.5f) : 0.0f;
        m_increment = (m_end - m_start) * f / rateHz;
    }
    void SetRange(double start, double end)
    {
        m_start = start;
        m_end = end;
    }
    void Restart() { m_phase = m_start; }
    void SetPhase(double phase) { m_phase = phase; }

    // One step down; true when the ramp wrapped from start to end, with the fraction of a sample elapsed
    // since the wrap in *pSinceWrap.
    bool StepDown(double* pSinceWrap)
    {
        m_phase -= m_increment;
        if (m_phase >= m_start)
            return false;
        const double overshoot = m_start - m_phase;
        m_phase = m_end - overshoot;
        *pSinceWrap = m_increment > 0.0 ? overshoot / m_increment : 0.0;
        return true;
    }

    double GetPhase() const { return m_phase; }
    double GetIncrement() const { return m_increment; }
    double GetStart() const { return m_start; }
    double GetEnd() const { return m_end; }

private:
    double m_start = 0.0;
    double m_end = 1.0;
    double m_phase = 0.0;
    double m_increment = 0.0;
};
