// The lock-free queue that many threads fill and one empties (MIDI messages to the next block): full means
// refused and nothing lost of what it holds, values come out once each and in each producer's order, also
// while producers and the consumer run at once across many laps of a small ring.

#include "engine/core/services/vmMpscQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(vmMpscQueue, AFullQueueRefusesAndKeepsWhatItHolds)
{
    vmMpscQueue<int, 5> queue; // not a power of two, as the proxy's 5000 is not
    for (int lap = 0; lap < 3; ++lap)
    {
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(queue.Push(10 * lap + i));
        EXPECT_FALSE(queue.Push(99));
        std::vector<int> queued;
        queue.ForEachQueued([&queued](int value) { queued.push_back(value); });
        EXPECT_EQ(queued,
                  (std::vector<int>{10 * lap, 10 * lap + 1, 10 * lap + 2, 10 * lap + 3, 10 * lap + 4}));
        for (int i = 0; i < 5; ++i)
        {
            int value = -1;
            ASSERT_TRUE(queue.Pop(value));
            EXPECT_EQ(value, 10 * lap + i);
        }
        int value = -1;
        EXPECT_FALSE(queue.Pop(value));
    }
}

TEST(vmMpscQueueThreads, ValuesOfManyProducersArriveOnceEachInEachProducersOrder)
{
    constexpr int kProducers = 4;
    constexpr int kValues = 20000;
    vmMpscQueue<int, 7> queue;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&queue, p]
            {
                for (int i = 0; i < kValues; ++i)
                    while (!queue.Push(p * kValues + i))
                        std::this_thread::yield(); // full: the consumer makes room
            });
    std::vector<int> next(kProducers, 0);
    int received = 0;
    while (received < kProducers * kValues)
    {
        int value = -1;
        if (!queue.Pop(value))
        {
            std::this_thread::yield();
            continue;
        }
        const int producer = value / kValues;
        ASSERT_GE(producer, 0);
        ASSERT_LT(producer, kProducers);
        ASSERT_EQ(value % kValues, next[static_cast<size_t>(producer)]);
        ++next[static_cast<size_t>(producer)];
        ++received;
    }
    for (std::thread& producer : producers)
        producer.join();
    int extra = -1;
    EXPECT_FALSE(queue.Pop(extra));
}
