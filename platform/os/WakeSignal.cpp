#include "platform/os/WakeSignal.h"

#include <cerrno>
#include <ctime>

CWakeSignal::CWakeSignal()
{
    sem_init(&m_semaphore, 0, 0);
}

CWakeSignal::~CWakeSignal()
{
    sem_destroy(&m_semaphore);
}

void CWakeSignal::Send()
{
    sem_post(&m_semaphore);
}

bool CWakeSignal::WaitFor(std::chrono::milliseconds limit)
{
    // Measured on the monotonic clock: a change of the wall clock neither shortens nor stretches the wait.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long nanoseconds = deadline.tv_nsec + static_cast<long long>(limit.count()) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    while (sem_clockwait(&m_semaphore, CLOCK_MONOTONIC, &deadline) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    return true;
}
