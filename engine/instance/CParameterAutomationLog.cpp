/*
 * Keeps a lock-free run per index, opened and counted here and closed by the header's templates.
 */
#include "engine/instance/CParameterAutomationLog.h"

#include <algorithm>

CParameterAutomationLog::CParameterAutomationLog(int capacity)
    : m_capacity(std::max(capacity, 0)), m_runs(std::make_unique<Run[]>(static_cast<std::size_t>(m_capacity)))
{
}

bool CParameterAutomationLog::RecordSet(int index, float normalised, std::uint64_t nowFrames)
{
    if (index < 0 || index >= m_capacity)
        return true;
    Run& run = m_runs[index];
    // Value and frame go in before the count: EndQuietRuns acquires the count first, and a stale
    // frame beside it could end the new run at once.
    run.lastNormalised.store(normalised, std::memory_order_relaxed);
    run.lastSetFrame.store(nowFrames, std::memory_order_relaxed);
    if (run.sets.fetch_add(1, std::memory_order_acq_rel) != 0)
        return false;
    m_moving.fetch_add(1, std::memory_order_acq_rel);
    return true;
}
