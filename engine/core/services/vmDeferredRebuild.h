#pragma once
// Rebuilds tables that parameter changes invalidate (wave-shaper curves, custom waves) away from the thread
// that changed them: a change only marks its client, and the next run rebuilds every marked client once.
// Runs come every kPeriodMs, so any number of changes within one period cost one rebuild.
//
// Two drivers: a low-priority worker thread of the service's own (headless instances: plug-in scanners,
// render servers, tests) or, once an editor is open, its GUI timer calling RunPending every period; the
// editor switches the worker off with SetExternalDriver(true). Tests call RunPending directly.
//
// Threads: Request from any thread, the audio thread included (one atomic store, no lock, no allocation).
// Add, Remove, RunPending, Start and Stop from host or GUI threads; runs are serialised by the service's run
// lock (its own, or one the instance shares with the readers of what the rebuilds write), so a client that
// removes itself never has a rebuild running on another thread afterwards. Never called on the audio thread,
// which only reads what the rebuilds publish.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class vmDeferredRebuild;

// Something whose tables a run rebuilds. The client removes itself from the service before it dies.
class vmRebuildClient
{
public:
    virtual ~vmRebuildClient() = default;
    // Rebuilds the tables from the current parameters; runs on the driver's thread.
    virtual void Rebuild() = 0;

    bool IsRebuildPending() const { return m_pending.load(std::memory_order_acquire); }

private:
    friend class vmDeferredRebuild;
    std::atomic<bool> m_pending{false};
};

class vmDeferredRebuild
{
public:
    static constexpr int kPeriodMs = 100;

    // pRunLock: the lock runs hold (null: one of the service's own).
    explicit vmDeferredRebuild(std::mutex* pRunLock = nullptr)
        : m_runLock(pRunLock != nullptr ? *pRunLock : m_ownRunLock)
    {
    }
    ~vmDeferredRebuild();
    vmDeferredRebuild(const vmDeferredRebuild&) = delete;
    vmDeferredRebuild& operator=(const vmDeferredRebuild&) = delete;

    void Add(vmRebuildClient* pClient);
    // Waits for a run in progress; afterwards the client is never called again.
    void Remove(vmRebuildClient* pClient);

    // Marks the client for the next run (any thread).
    static void Request(vmRebuildClient* pClient)
    {
        if (pClient != nullptr)
            pClient->m_pending.store(true, std::memory_order_release);
    }

    // Rebuilds every marked client once and clears its mark; returns how many were rebuilt. A change that
    // arrives during a client's rebuild marks it again for the next run.
    int RunPending();

    // The worker: started once the instance is built, stopped before the clients die.
    void StartWorker();
    void StopWorker();
    bool IsWorkerRunning() const { return m_worker.joinable(); }
    // An editor's timer drives the runs (true: the worker stops) or gives them back to the worker.
    void SetExternalDriver(bool external);

    int GetClientCount() const;
    unsigned GetRunCount() const { return m_runs.load(std::memory_order_relaxed); }

private:
    void WorkerLoop();

    std::mutex m_ownRunLock;
    std::mutex& m_runLock;
    std::vector<vmRebuildClient*> m_clients;
    std::atomic<unsigned> m_runs{0};

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_external = false;
    std::thread m_worker;
};
