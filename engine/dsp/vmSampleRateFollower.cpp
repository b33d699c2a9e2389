/*
 * Passes rate events on to the derived class between construction and destruction.
 */
#include "engine/dsp/vmSampleRateFollower.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/vmEventIds.h"

vmSampleRateFollower::vmSampleRateFollower(CSampleRateInfo& rateInfo) : m_rateInfo(rateInfo)
{
    // Registers only: a virtual call made here could not reach the derived class.
    m_rateInfo.AddListener(this, -1);
}

vmSampleRateFollower::~vmSampleRateFollower()
{
    m_rateInfo.RemoveListener(this);
}

int vmSampleRateFollower::OnEvent(int event, int, void*)
{
    if (event == kEventSampleRateChanged)
        OnSampleRateChanged(m_rateInfo);
    return 0;
}
