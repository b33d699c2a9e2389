#pragma once
// Host automation, logged without flooding the log: a host that automates sets a parameter at every block,
// and a line per set filled the log's size limit within seconds, losing every later line, errors included.
// A set of a parameter at rest is logged in full: the parameter starts moving. The sets that follow are only
// counted, and the run ends once the parameter has had no set for a while of rendered audio (the host
// stopped moving it), when the host suspends the instance, or at the instance's end; then one line sums the
// run up (how many sets were left out, the last value).
//
// Time is the audio the instance rendered, in frames: a run ends by the blocks rendered after its last set,
// so that it does not end while the host renders nothing (or faster than real time, a bounce).
//
// Threads: any, the audio thread included, without locks or allocation (sets come from the host's threads,
// runs end at a block's start on the audio thread and at suspend on a host thread; of two threads that end
// the same run, one reports it).

#include <atomic>
#include <cstdint>
#include <memory>

class CParameterAutomationLog
{
public:
    // For host indices 0 .. capacity-1; sets of other indices always start a run of their own.
    explicit CParameterAutomationLog(int capacity);

    // A set of index at rendered frame nowFrames; true when it starts a run (to be logged in full).
    bool RecordSet(int index, float normalised, std::uint64_t nowFrames);

    // Ends the runs whose last set is quietFrames or more before nowFrames: report(index, unloggedSets,
    // lastNormalised) for each run that had sets after its first, in index order.
    template <typename Report>
    void EndQuietRuns(std::uint64_t nowFrames, std::uint64_t quietFrames, Report&& report)
    {
        if (m_moving.load(std::memory_order_acquire) == 0)
            return;
        for (int index = 0; index < m_capacity; ++index)
        {
            const Run& run = m_runs[index];
            if (run.sets.load(std::memory_order_acquire) != 0 &&
                nowFrames - run.lastSetFrame.load(std::memory_order_relaxed) >= quietFrames)
                EndRun(index, report);
        }
    }

    // Ends every run (suspend, the instance's end).
    template <typename Report> void EndAllRuns(Report&& report)
    {
        if (m_moving.load(std::memory_order_acquire) == 0)
            return;
        for (int index = 0; index < m_capacity; ++index)
            if (m_runs[index].sets.load(std::memory_order_acquire) != 0)
                EndRun(index, report);
    }

private:
    struct Run
    {
        // Sets in the run, its first included; 0: the parameter is at rest.
        std::atomic<std::uint32_t> sets{0};
        std::atomic<std::uint64_t> lastSetFrame{0};
        std::atomic<float> lastNormalised{0.0f};
    };

    template <typename Report> void EndRun(int index, Report& report)
    {
        Run& run = m_runs[index];
        // A set racing with the end is counted in the run it joined or starts the next: none is lost.
        const std::uint32_t sets = run.sets.exchange(0, std::memory_order_acq_rel);
        if (sets == 0)
            return;
        m_moving.fetch_sub(1, std::memory_order_acq_rel);
        if (sets > 1)
            report(index, static_cast<unsigned long>(sets - 1),
                   run.lastNormalised.load(std::memory_order_relaxed));
    }

    int m_capacity;
    std::unique_ptr<Run[]> m_runs;
    // Runs in progress: blocks pass by without a look while nothing moves.
    std::atomic<int> m_moving{0};
};
