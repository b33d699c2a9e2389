#pragma once

#include "engine/core/events/vmEventListener.h"

class CSampleRateInfo;

// A control value ramped linearly across the samples of one or more ticks: each new target starts a ramp
// from the previous target that reaches the new one after ticks x samples-per-tick samples. Per sample the
// owner calls Next and reads the current value.
//
// Owned by the channel or effect that ramps the value; audio thread only. A new sample rate (event 1008,
// between blocks) ends any ramp at its target and recomputes the step for the new tick size.
class vmInterTickInterpolation : public vmEventListener
{
public:
    vmInterTickInterpolation(CSampleRateInfo& rateInfo, float start, int ticks);
    ~vmInterTickInterpolation() override;

    vmInterTickInterpolation(const vmInterTickInterpolation&) = delete;
    vmInterTickInterpolation& operator=(const vmInterTickInterpolation&) = delete;

    // Inline: every oscillator and filter of every voice sets several targets and ends several ramps per
    // tick, and the calls cost as much as the work.
    void SetTarget(float value)
    {
        m_target = value;
        if (m_stepFactor == 0.0f)
            m_end = m_current = value;
        m_current = m_end;
        m_increment = (value - m_end) * m_stepFactor;
        m_end = value;
    }
    // Ends the ramp at value at once: the next ramp starts there.
    void Jump(float value)
    {
        m_target = m_end = m_current = value;
        m_increment = 0.0f;
    }
    float Next()
    {
        m_current += m_increment;
        return m_current;
    }

    float GetCurrent() const { return m_current; }
    float GetIncrement() const { return m_increment; }
    float GetTarget() const { return m_target; }

    int OnEvent(int event, int value, void* sender) override;

private:
    void ComputeStep();

    CSampleRateInfo& m_rateInfo;
    float m_end;
    float m_target;
    float m_current;
    float m_increment = 0.0f;
    int m_ticks;
    float m_stepFactor = 0.0f;
};
