#pragma once
// Moves a value linearly to a new target over a settable number of ticks and tells its receivers every
// intermediate value; a ramp of n steps takes n + 1 ticks and ends exactly on the target. The LFO channel
// uses one, unscheduled and ticked once per LFO step, for its "Glide".
//
// Audio thread only (the scheduler's ticks, or its owner's steps); the receivers are called from Tick and
// SetTarget. The destructor takes it out of the scheduler (under the scheduler's guard, the program lock).

#include "engine/core/events/CSchedulable.h"
#include "engine/core/params/CValueListener.h"
#include "engine/core/params/CValueListenerMgr.h"

class CModuleEnv;

class CSmoothParam : public CSchedulable, public CValueListener, public CValueListenerMgr
{
public:
    static constexpr int kDefaultSteps = 50;

    // rateCode: the scheduler list that ticks it; kSchedRateNone leaves the ticking to the owner.
    CSmoothParam(CModuleEnv* pEnv, int rateCode);
    ~CSmoothParam() override;

    // A new target starts a ramp from the current value; the target already set changes nothing.
    void SetTarget(float target);
    // Restarts the ramp towards the present target over steps + 1 ticks (negative counts as 0: at once).
    void SetSteps(int steps);
    // A value listener's call: SetTarget(value).
    void OnValue(int id, float value) override;
    void Tick(int rateCode) override;

    float GetCurrent() const { return m_current; }
    float GetTarget() const { return m_target; }
    int GetSteps() const { return m_steps; }
    // Ticks left in the ramp; -1 while idle.
    int GetCountdown() const { return m_countdown; }

private:
    void StartRamp();
    void Publish() const { NotifyValueListeners(m_current, 0); }

    CModuleEnv* m_pEnv;
    float m_target = 0.0f;
    float m_current = 0.0f;
    int m_steps = kDefaultSteps;
    int m_countdown = -1;
    float m_increment = 0.0f;
};
