#pragma once
// The standalone program's audio thread: waits for the driver's buffer switch and renders one block into the
// half it names (CHostAsioSystem::RenderBlock). The driver's callback thread only stores the half and
// sends a wake-up that never waits (CWakeSignal), so it never waits for a block in progress, and a wake-up
// sent just before the thread falls asleep is not lost. The half is kept
// in an atomic until the thread takes it, so a switch that arrives while the previous block still renders is
// rendered next rather than lost.
//
// Runs at a modest real-time priority (SCHED_FIFO) where the system allows it; a refusal is logged once.

#include "platform/os/WakeSignal.h"

#include <atomic>
#include <memory>
#include <thread>

class CHostAsioSystem;

class CHostAsioSystemThread
{
public:
    // Null when the thread cannot be started.
    static std::unique_ptr<CHostAsioSystemThread> Create(CHostAsioSystem& owner);

    explicit CHostAsioSystemThread(CHostAsioSystem& owner);
    // Ends the loop and joins the thread.
    ~CHostAsioSystemThread();
    CHostAsioSystemThread(const CHostAsioSystemThread&) = delete;
    CHostAsioSystemThread& operator=(const CHostAsioSystemThread&) = delete;

    // The driver's callback thread: half h is the one to fill now.
    void Signal(long half);

    // The priority the thread asks for, within the system's limits.
    static int RealtimePriority(int minimum, int maximum);

private:
    static constexpr long kNoHalf = -1;

    void Entry();
    bool WaitForHalf(long& half);

    CHostAsioSystem& m_owner;
    std::atomic<long> m_pendingHalf{kNoHalf};
    std::atomic<bool> m_end{false};
    CWakeSignal m_wake;
    std::thread m_thread;
};
