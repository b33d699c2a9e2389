// The link thread's wait: a wake sent while nobody waits is kept (an open request sent while the link thread
// was busy must not wait for the next poll), a socket with bytes or an end of file shows as readable, and a
// wait with nothing to report ends at its time-out.

#include "platform/os/DescriptorWait.h"
#include "platform/os/LocalSocketPair.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

TEST(DescriptorWait, AWakeSentBeforeTheWaitIsKeptAndClearForgetsIt)
{
    CDescriptorWake wake;
    ASSERT_TRUE(wake.IsOpen());
    wake.Send();
    wake.Send();
    DescriptorWatch watch;
    watch.fd = wake.Fd();
    ASSERT_TRUE(WaitForDescriptors(&watch, 1, -1));
    EXPECT_TRUE(watch.readable);
    wake.Clear();
    EXPECT_FALSE(WaitForDescriptors(&watch, 1, 0));
    EXPECT_FALSE(watch.readable);
}

TEST(DescriptorWait, ASocketShowsItsBytesItsEndAndItsRoom)
{
    LocalSocketPair pair;
    ASSERT_TRUE(pair.IsOpen());
    DescriptorWatch watches[2];
    watches[0].fd = pair.OwnEnd();
    watches[0].wantWrite = true;
    watches[1].fd = -1; // ignored
    ASSERT_TRUE(WaitForDescriptors(watches, 2, 0));
    EXPECT_FALSE(watches[0].readable);
    EXPECT_TRUE(watches[0].writable);
    EXPECT_FALSE(watches[1].readable);

    const char byte = 'x';
    ASSERT_EQ(write(pair.ChildEnd(), &byte, 1), 1);
    watches[0].wantWrite = false;
    ASSERT_TRUE(WaitForDescriptors(watches, 2, -1));
    EXPECT_TRUE(watches[0].readable);

    char got = 0;
    std::size_t moved = 0;
    ASSERT_EQ(pair.ReceiveSome(&got, 1, moved), SocketStatus::kDone);
    pair.CloseChildEnd();
    ASSERT_TRUE(WaitForDescriptors(watches, 2, -1));
    EXPECT_TRUE(watches[0].readable); // the end of file
}

TEST(DescriptorWait, AWaitWithNothingToReportLastsItsWholeTimeOut)
{
    // A wait that ends early makes a caller waiting for a moment come back with zero-length waits until
    // the moment passes: a busy loop in every period of the link thread.
    CDescriptorWake wake;
    ASSERT_TRUE(wake.IsOpen());
    DescriptorWatch watch;
    watch.fd = wake.Fd();
    for (const int timeoutMs : {1, 2, 5, 1, 3})
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(WaitForDescriptors(&watch, 1, timeoutMs));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(timeoutMs))
            << "a wait of " << timeoutMs << " ms";
    }
}
