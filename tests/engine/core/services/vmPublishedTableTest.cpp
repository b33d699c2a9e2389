#include "engine/core/services/vmPublishedTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// A rebuild on another thread publishes while a block reads: the block keeps reading the copy it had, whole,
// and the next rebuild waits for that block's end before it writes into that copy again; the blocks that
// begin afterwards read the new one, and the audio thread never waits.
TEST(vmPublishedTableThreads, ARebuildNeverWritesTheCopyABlockInFlightReads)
{
    vmBlockClock blocks;
    vmPublishedTable<int> table(4, 0);

    blocks.BeginBlock(); // a block in flight, reading the first copy
    const int* reading = table.Read();
    std::thread first(
        [&]
        {
            int* back = table.Back(blocks); // nothing published yet: at once
            std::fill(back, back + 4, 1);
            table.Publish(blocks);
        });
    first.join();
    EXPECT_EQ(reading[0], 0);

    std::atomic<bool> writing{false};
    std::thread second(
        [&]
        {
            int* back = table.Back(blocks); // the copy the block in flight reads
            writing = true;
            std::fill(back, back + 4, 2);
            table.Publish(blocks);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(writing.load()) << "the second rebuild wrote into the copy the block reads";
    EXPECT_EQ(reading[3], 0);
    blocks.EndBlock();
    second.join();

    blocks.BeginBlock();
    EXPECT_EQ(table.Read()[0], 2);
    // The audio thread's own rebuild, inside its block, does not wait for itself.
    int* back = table.Back(blocks);
    back[0] = 3;
    table.Publish(blocks);
    EXPECT_EQ(table.Back(blocks)[0], 2);
    blocks.EndBlock();
    EXPECT_EQ(table.Read()[0], 3);
}
