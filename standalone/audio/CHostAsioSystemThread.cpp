#include "standalone/audio/CHostAsioSystemThread.h"

#include "standalone/audio/CHostAsioSystem.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace
{
// High enough to run before the desktop's threads, low enough to leave the sound server's own (JACK runs
// its clients at 10 below its own, commonly 70) and the kernel's interrupt threads (50) their place.
constexpr int kModestPriority = 40;
// A time-out only leads back to the test for the end: a driver that stops calling cannot hold the thread.
constexpr auto kWaitLimit = std::chrono::milliseconds(50);

void RaiseToRealtimeOnce()
{
    sched_param param{};
    param.sched_priority = CHostAsioSystemThread::RealtimePriority(sched_get_priority_min(SCHED_FIFO),
                                                                   sched_get_priority_max(SCHED_FIFO));
    const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    static std::atomic<bool> s_refusalLogged{false};
    if (error != 0 && !s_refusalLogged.exchange(true))
        std::fprintf(stderr, "VirmolSolo: the audio thread runs without real-time scheduling (%s)\n",
                     std::strerror(error));
}
} // namespace

std::unique_ptr<CHostAsioSystemThread> CHostAsioSystemThread::Create(CHostAsioSystem& owner)
{
    try
    {
        return std::make_unique<CHostAsioSystemThread>(owner);
    }
    catch (const std::system_error&)
    {
        return nullptr;
    }
}

CHostAsioSystemThread::CHostAsioSystemThread(CHostAsioSystem& owner) : m_owner(owner)
{
    m_thread = std::thread(&CHostAsioSystemThread::Entry, this);
}

CHostAsioSystemThread::~CHostAsioSystemThread()
{
    m_end = true;
    m_wake.Send();
    if (m_thread.joinable())
        m_thread.join();
}

int CHostAsioSystemThread::RealtimePriority(int minimum, int maximum)
{
    return std::clamp(kModestPriority, minimum, std::max(minimum, maximum));
}

void CHostAsioSystemThread::Signal(long half)
{
    // Stored before the wake-up, which the driver's thread sends without waiting: a render thread that is not
    // asleep yet finds the half at its next look or is woken at once by the kept signal.
    m_pendingHalf.store(half);
    m_wake.Send();
}

bool CHostAsioSystemThread::WaitForHalf(long& half)
{
    if (!m_end.load() && m_pendingHalf.load() == kNoHalf)
        m_wake.WaitFor(kWaitLimit);
    half = m_pendingHalf.exchange(kNoHalf);
    return half != kNoHalf;
}

void CHostAsioSystemThread::Entry()
{
    RaiseToRealtimeOnce();
    m_owner.OnAudioThreadStart();
    while (!m_end.load())
    {
        long half = kNoHalf;
        if (WaitForHalf(half) && !m_end.load())
            m_owner.RenderBlock(half);
    }
}
