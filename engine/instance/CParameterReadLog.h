#pragma once
// Host polling of parameter values, logged without flooding the log: hosts read every parameter many times a
// second, and a line per read would fill the log's size limit within a minute and lose every later line,
// errors included. A read is logged when its value differs from the value last logged for its index; the
// reads left out are counted, and the count goes with the next line (or the instance's last one).
//
// Threads: any, without locks or allocation (the audio thread polls too).

#include <atomic>
#include <memory>

class CParameterReadLog
{
public:
    // For host indices 0 .. capacity-1; reads of other indices are always logged.
    explicit CParameterReadLog(int capacity);

    // True when this read is to be logged; `unlogged` is then the count of reads left out since the last
    // logged one (of any index).
    bool ShouldLog(int index, float normalised, unsigned long& unlogged);
    // The reads left out since the last logged one, and forgets them.
    unsigned long TakeUnloggedCount() { return m_unlogged.exchange(0, std::memory_order_relaxed); }

private:
    int m_capacity;
    std::unique_ptr<std::atomic<float>[]> m_lastLogged;
    std::atomic<unsigned long> m_unlogged{0};
};
