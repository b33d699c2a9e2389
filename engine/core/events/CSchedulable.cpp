/*
 * Translates rate codes into intervals and takes an object out of its scheduler when it is
 * destroyed.
 */
#include "engine/core/events/CSchedulable.h"

#include "engine/core/events/CScheduler.h"

int SchedulerRateToMs(int rateCode)
{
    // Indexed by rate code; the leading 0 only fills the place of kSchedRateNone, which the check
    // turns away.
    static constexpr int kRateMs[kSchedRateCount] = {0, 1, 2, 5, 10, 50, 100};
    if (rateCode < kSchedRate1Ms || rateCode > kSchedRate100Ms)
        return 1000000000;
    return kRateMs[rateCode];
}

CSchedulable::~CSchedulable()
{
    if (m_pScheduler != nullptr)
        m_pScheduler->Forget(this);
}

int CSchedulable::GetInterval() const
{
    if (m_pScheduler == nullptr || m_rateCode <= kSchedRateNone)
        return 0;
    return m_pScheduler->GetInterval(m_rateCode > kSchedRate100Ms ? kSchedRate100Ms : m_rateCode);
}
