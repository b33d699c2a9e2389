// The socket pair the plug-in talks to its child over: bytes cross both ways without ever blocking the
// caller, and a dead peer is an answer, never a signal that takes the process down.

#include "platform/os/LocalSocketPair.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

TEST(LocalSocketPair, BytesCrossBothWaysAndNeitherEndBlocksOrLeaksIntoOtherPrograms)
{
    LocalSocketPair pair;
    ASSERT_TRUE(pair.IsOpen()) << pair.Error();
    for (int fd : {pair.OwnEnd(), pair.ChildEnd()})
    {
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
        EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << fd;
    }

    char buffer[64] = {};
    std::size_t moved = 99;
    EXPECT_EQ(pair.ReceiveSome(buffer, sizeof(buffer), moved), SocketStatus::kWouldBlock);
    EXPECT_EQ(moved, 0u);

    ASSERT_EQ(pair.SendSome("hello", 5, moved), SocketStatus::kDone);
    EXPECT_EQ(moved, 5u);
    ASSERT_EQ(recv(pair.ChildEnd(), buffer, sizeof(buffer), 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    ASSERT_EQ(send(pair.ChildEnd(), "back", 4, 0), 4);
    ASSERT_EQ(pair.ReceiveSome(buffer, sizeof(buffer), moved), SocketStatus::kDone);
    EXPECT_EQ(std::string(buffer, moved), "back");

    // Nobody reads the child's end: the socket's buffer fills, and the send says so instead of waiting.
    const std::vector<char> block(64 * 1024, 'x');
    SocketStatus status = SocketStatus::kDone;
    for (int i = 0; i < 1000 && status == SocketStatus::kDone; ++i)
        status = pair.SendSome(block.data(), block.size(), moved);
    EXPECT_EQ(status, SocketStatus::kWouldBlock);
    EXPECT_EQ(moved, 0u);
}

TEST(LocalSocketPair, ADeadPeerIsAnAnswerNotASignal)
{
    // A host may leave SIGPIPE at its default action, which ends the process.
    struct sigaction previous = {};
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ASSERT_EQ(sigaction(SIGPIPE, &byDefault, &previous), 0);

    LocalSocketPair pair;
    ASSERT_TRUE(pair.IsOpen()) << pair.Error();
    pair.CloseChildEnd();
    EXPECT_EQ(pair.ChildEnd(), -1);
    std::size_t moved = 99;
    char buffer[16] = {};
    EXPECT_EQ(pair.ReceiveSome(buffer, sizeof(buffer), moved), SocketStatus::kClosed);
    EXPECT_EQ(pair.SendSome("late", 4, moved), SocketStatus::kClosed);
    EXPECT_EQ(moved, 0u);

    sigaction(SIGPIPE, &previous, nullptr);
}
