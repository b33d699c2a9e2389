/*
 * Checks that repeated requests for a client collapse into one pending rebuild, carried out by the
 * next run. Runs come from RunPending on the calling thread or from the service's worker. Clients
 * must be added before a run can reach them.
 */
#include "engine/core/services/vmDeferredRebuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
class CountingClient : public vmRebuildClient
{
public:
    void Rebuild() override
    {
        ++rebuilds;
        if (pService != nullptr && requestAgainOnce)
        {
            // Cleared before the request, so the follow-up rebuild does not ask again and the
            // pending state ends.
            requestAgainOnce = false;
            vmDeferredRebuild::Request(this); // a change arriving while the rebuild runs
        }
    }
    // Atomic because the worker increments it while the test thread polls.
    std::atomic<int> rebuilds{0};
    vmDeferredRebuild* pService = nullptr;
    bool requestAgainOnce = false;
};
} // namespace

TEST(vmDeferredRebuild, ManyRequestsBetweenRunsCostOneRebuild)
{
    vmDeferredRebuild service;
    CountingClient a;
    CountingClient b;
    service.Add(&a);
    service.Add(&b);
    for (int i = 0; i < 50; ++i)
        vmDeferredRebuild::Request(&a);
    // RunPending returns how many clients it rebuilt: 50 requests for one client give 1.
    EXPECT_EQ(service.RunPending(), 1);
    EXPECT_EQ(a.rebuilds, 1);
    EXPECT_EQ(b.rebuilds, 0);
    EXPECT_EQ(service.RunPending(), 0);
    EXPECT_EQ(a.rebuilds, 1);

    // A change during the rebuild is kept for the next run rather than lost.
    a.pService = &service;
    a.requestAgainOnce = true;
    vmDeferredRebuild::Request(&a);
    EXPECT_EQ(service.RunPending(), 1);
    EXPECT_TRUE(a.IsRebuildPending());
    EXPECT_EQ(service.RunPending(), 1);
    EXPECT_EQ(a.rebuilds, 3);

    // A removed client is never called again.
    vmDeferredRebuild::Request(&b);
    service.Remove(&b);
    EXPECT_EQ(service.RunPending(), 0);
    EXPECT_EQ(b.rebuilds, 0);
}

TEST(vmDeferredRebuild, WorkerRunsPendingRebuildsUntilAnExternalDriverTakesOver)
{
    vmDeferredRebuild service;
    CountingClient client;
    service.Add(&client);
    service.StartWorker();
    ASSERT_TRUE(service.IsWorkerRunning());
    vmDeferredRebuild::Request(&client);
    // Generous bound: the worker runs every 100 ms even on a loaded machine.
    for (int i = 0; i < 500 && client.rebuilds == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(client.rebuilds, 1);

    service.SetExternalDriver(true);
    EXPECT_FALSE(service.IsWorkerRunning());
    vmDeferredRebuild::Request(&client);
    // With the worker stopped, no other thread can take this request first, so the count is
    // exactly 1.
    EXPECT_EQ(service.RunPending(), 1);
    // Giving up the external driver restarts the worker without another StartWorker call.
    service.SetExternalDriver(false);
    EXPECT_TRUE(service.IsWorkerRunning());
    service.StopWorker();
    EXPECT_FALSE(service.IsWorkerRunning());
    service.Remove(&client);
}
