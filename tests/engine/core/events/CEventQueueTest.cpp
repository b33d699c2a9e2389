// The event ring: capacity, overflow, wrap-around and the locked hand-over between two threads.

#include "engine/core/events/CEventQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
vst::VstMidiEvent Numbered(int number)
{
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.deltaFrames = number;
    return event;
}
} // namespace

TEST(CEventQueue, FullQueueRefusesOnlyTheExcessAndKeepsOrderAcrossTheWrap)
{
    CEventQueue queue(8);
    EXPECT_EQ(queue.GetMaxEvents(), 7);
    int next = 0;
    int expected = 0;
    // Several rounds move the read and write positions around the end of the array.
    for (int round = 0; round < 5; ++round)
    {
        for (int i = 0; i < 10; ++i)
        {
            if (queue.Push(Numbered(next)))
                ++next;
        }
        EXPECT_EQ(queue.GetCount(), 7);
        vst::VstMidiEvent event;
        for (int i = 0; i < 5; ++i)
        {
            ASSERT_TRUE(queue.Pop(event));
            EXPECT_EQ(event.deltaFrames, expected++);
        }
    }
    EXPECT_EQ(queue.GetDroppedCount(), 50u - static_cast<unsigned>(next));
    queue.Clear();
    vst::VstMidiEvent event;
    EXPECT_FALSE(queue.Pop(event));
    EXPECT_EQ(queue.Front(), nullptr);
}

// One thread pushes, another pops: every event arrives once and in order.
TEST(CEventQueue, LockedPushAndPopHandEventsAcrossThreads)
{
    CEventQueue queue(128);
    constexpr int kEvents = 20000;
    std::thread producer(
        [&queue]
        {
            for (int i = 0; i < kEvents;)
            {
                if (queue.Push(Numbered(i)))
                    ++i;
                else
                    std::this_thread::yield();
            }
        });
    std::vector<int> received;
    vst::VstMidiEvent event;
    while (static_cast<int>(received.size()) < kEvents)
    {
        if (queue.Pop(event))
            received.push_back(event.deltaFrames);
        else
            std::this_thread::yield();
    }
    producer.join();
    for (int i = 0; i < kEvents; ++i)
        ASSERT_EQ(received[i], i);
}
