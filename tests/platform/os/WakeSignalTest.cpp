// A wake-up sent while the other thread is not yet asleep is kept, and none is lost between two threads.

#include "platform/os/WakeSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(WakeSignal, ASignalSentBeforeTheWaitIsKeptAndNoneMeansTheTimeOut)
{
    CWakeSignal wake;
    EXPECT_FALSE(wake.WaitFor(1ms));
    wake.Send();
    wake.Send();
    EXPECT_TRUE(wake.WaitFor(0ms)); // no time to wait at all: the kept signal answers
    EXPECT_TRUE(wake.WaitFor(0ms));
    EXPECT_FALSE(wake.WaitFor(1ms));
}

// The pattern of the standalone program's audio thread: the sender stores work and signals without a lock,
// the waiter looks for work and sleeps only when it found none. Every item is taken at a wake-up; a lost
// signal would leave the waiter asleep for the whole (here ten seconds) limit and the item untaken.
TEST(WakeSignal, EveryItemHandedOverWithoutALockIsTaken)
{
    constexpr int kItems = 20000;
    CWakeSignal wake;
    std::atomic<int> pending{0};
    std::atomic<int> taken{0};
    std::atomic<bool> lost{false};
    std::thread waiter(
        [&]
        {
            while (taken.load() < kItems)
            {
                if (pending.load() == 0 && !wake.WaitFor(10s))
                {
                    lost = true;
                    return;
                }
                if (pending.exchange(0) != 0)
                    taken.fetch_add(1);
            }
        });
    for (int item = 0; item < kItems; ++item)
    {
        while (pending.load() != 0 && !lost.load()) // the previous item not taken yet
            std::this_thread::yield();
        pending.store(1);
        wake.Send();
    }
    waiter.join();
    EXPECT_EQ(taken.load(), kItems);
}
