/*
 * Turns the ramp length into a per-sample factor and keeps it matched to the sample rate.
 */
#include "engine/core/signal/vmInterTickInterpolation.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/vmEventIds.h"

vmInterTickInterpolation::vmInterTickInterpolation(CSampleRateInfo& rateInfo, float start, int ticks)
    : m_rateInfo(rateInfo), m_end(start), m_target(start), m_current(start), m_ticks(ticks)
{
    ComputeStep();
    m_rateInfo.AddListener(this, -1);
}

vmInterTickInterpolation::~vmInterTickInterpolation()
{
    m_rateInfo.RemoveListener(this);
}

void vmInterTickInterpolation::ComputeStep()
{
    const int samples = m_ticks * m_rateInfo.GetSamplesPerTick();
    // Two ticks of 32 samples give 1/64; a factor of 0 makes SetTarget jump straight to its value.
    m_stepFactor = samples > 0 ? 1.0f / static_cast<float>(samples) : 0.0f;
}

int vmInterTickInterpolation::OnEvent(int event, int, void*)
{
    if (event == kEventSampleRateChanged)
    {
        // The old increment was sized for the old tick, so continuing it would miss the target.
        m_end = m_current = m_target;
        m_increment = 0.0f;
        ComputeStep();
    }
    return 0;
}
