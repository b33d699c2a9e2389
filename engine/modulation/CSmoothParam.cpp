/*
 * Moves a value to its target in equal increments: SetTarget and SetSteps both go through
 * StartRamp, and Tick then advances the ramp and publishes each value. With zero steps, StartRamp
 * jumps and publishes inside the setter, without waiting for a tick.
 */
#include "engine/modulation/CSmoothParam.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CScheduler.h"

CSmoothParam::CSmoothParam(CModuleEnv* pEnv, int rateCode) : m_pEnv(pEnv)
{
    Publish();
    if (rateCode != kSchedRateNone && m_pEnv != nullptr && m_pEnv->GetScheduler() != nullptr)
        m_pEnv->GetScheduler()->AddSchedulable(this, rateCode, true);
}

CSmoothParam::~CSmoothParam()
{
    if (GetScheduler() != nullptr)
        GetScheduler()->RemoveSchedulable(this);
}

void CSmoothParam::StartRamp()
{
    if (m_steps != 0)
    {
        // The divisor counts the landing tick too: from 0 to 1 in 4 steps the increment is 0.2,
        // four ticks reach 0.8 and the fifth sets 1.
        m_increment = (m_target - m_current) / static_cast<float>(m_steps + 1);
        m_countdown = m_steps;
        return;
    }
    m_current = m_target;
    m_increment = 0.0f;
    m_countdown = -1;
    Publish();
}

void CSmoothParam::SetTarget(float target)
{
    // An ordered comparison: a NaN always counts as new.
    if (target == m_target)
        return;
    m_target = target;
    StartRamp();
}

void CSmoothParam::SetSteps(int steps)
{
    m_steps = steps > 0 ? steps : 0;
    StartRamp();
}

void CSmoothParam::OnValue(int /*id*/, float value)
{
    SetTarget(value);
}

void CSmoothParam::Tick(int /*rateCode*/)
{
    if (m_countdown < 0)
        return;
    if (m_countdown >= 1)
    {
        m_current += m_increment;
        --m_countdown;
    }
    else
    {
        // The last tick lands exactly on the target, whatever the increments summed to.
        m_current = m_target;
        m_countdown = -1;
    }
    Publish();
}
