#pragma once
// A wake-up one thread sends another without ever waiting itself: a real-time callback tells a worker that
// work is ready. A signal sent while the worker is between its last look and its sleep is not lost (a
// condition variable signalled without its mutex loses it, and the worker then sleeps a whole time-out);
// signals sent while nobody waits are kept and counted, so the worker may wake for nothing, never miss one.

#include <chrono>

#include <semaphore.h>

class CWakeSignal
{
public:
    CWakeSignal();
    ~CWakeSignal();
    CWakeSignal(const CWakeSignal&) = delete;
    CWakeSignal& operator=(const CWakeSignal&) = delete;

    // Never blocks; safe from a real-time thread and from a signal handler.
    void Send();
    // True when a signal came (or had come since the last wait), false after the time-out.
    bool WaitFor(std::chrono::milliseconds limit);

private:
    sem_t m_semaphore;
};
