/*
 * Runs the rebuilds of marked clients, from its own thread or from a caller of RunPending. The run
 * lock guards the client list and is held through a whole run; the wake lock guards the stop and
 * external flags. The worker loop lets go of the wake lock before each run, so a stop can be
 * flagged while rebuilds go on.
 */
#include "engine/core/services/vmDeferredRebuild.h"

#include "platform/os/ThreadPriority.h"

#include <algorithm>
#include <chrono>

vmDeferredRebuild::~vmDeferredRebuild()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    StopWorker();
}

void vmDeferredRebuild::Add(vmRebuildClient* pClient)
{
    if (pClient == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_runLock);
    if (std::find(m_clients.begin(), m_clients.end(), pClient) == m_clients.end())
        m_clients.push_back(pClient);
}

void vmDeferredRebuild::Remove(vmRebuildClient* pClient)
{
    std::lock_guard<std::mutex> lock(m_runLock);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), pClient), m_clients.end());
}

int vmDeferredRebuild::GetClientCount() const
{
    std::lock_guard<std::mutex> lock(m_runLock);
    return static_cast<int>(m_clients.size());
}

int vmDeferredRebuild::RunPending()
{
    std::lock_guard<std::mutex> lock(m_runLock);
    int rebuilt = 0;
    for (vmRebuildClient* pClient : m_clients)
    {
        // Cleared before the rebuild: a change made while it runs is not lost but waits for the next run.
        if (!pClient->m_pending.exchange(false, std::memory_order_acq_rel))
            continue;
        // Called under the run lock, which is not recursive: Rebuild must not call Add, Remove or
        // GetClientCount.
        pClient->Rebuild();
        ++rebuilt;
    }
    m_runs.fetch_add(1, std::memory_order_relaxed);
    return rebuilt;
}

void vmDeferredRebuild::StartWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        if (m_worker.joinable() || m_external)
            return;
        // Clears an earlier stop, or a restarted worker would exit at once.
        m_stop = false;
    }
    m_worker = std::thread(&vmDeferredRebuild::WorkerLoop, this);
}

void vmDeferredRebuild::StopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    // The join lets a run in progress finish, so a caller that holds the run lock could deadlock
    // here.
    if (m_worker.joinable())
        m_worker.join();
}

void vmDeferredRebuild::SetExternalDriver(bool external)
{
    if (external)
    {
        // Before the lock below, since StopWorker takes the wake lock itself.
        StopWorker();
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_external = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_external = false;
    }
    StartWorker();
}

void vmDeferredRebuild::WorkerLoop()
{
    // Rebuilds are background work: they must not take time from the host's audio or GUI threads.
    LowerCurrentThreadPriority();
    std::unique_lock<std::mutex> lock(m_wakeLock);
    while (!m_stop)
    {
        m_wake.wait_for(lock, std::chrono::milliseconds(kPeriodMs), [this] { return m_stop; });
        if (m_stop)
            break;
        lock.unlock();
        RunPending();
        lock.lock();
    }
}
