/*
 * Settles with one atomic exchange per in-range read whether it is logged or only counted.
 */
#include "engine/instance/CParameterReadLog.h"

#include <algorithm>
#include <limits>

CParameterReadLog::CParameterReadLog(int capacity)
    : m_capacity(std::max(capacity, 0)),
      m_lastLogged(std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(m_capacity)))
{
    // No value equals NaN: the first read of every index is logged.
    for (int index = 0; index < m_capacity; ++index)
        m_lastLogged[index].store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
}

bool CParameterReadLog::ShouldLog(int index, float normalised, unsigned long& unlogged)
{
    if (index >= 0 && index < m_capacity)
    {
        // Swap and compare are one step, so of two threads reading the same new value just one
        // logs it.
        if (m_lastLogged[index].exchange(normalised, std::memory_order_relaxed) == normalised)
        {
            m_unlogged.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
    }
    // Reads of 0.5, 0.5, 0.5, 0.7 at one fresh index, with no others between: the last takes a
    // count of 2.
    unlogged = TakeUnloggedCount();
    return true;
}
