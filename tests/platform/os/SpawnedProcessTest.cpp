// Programs the plug-in starts: what the child gets (its link as descriptor 3 and no other descriptor of the
// host, the environment's edits, a clean signal state), how its end is seen (exit, signal, reaped by someone
// else) with no zombie left, why a start fails, and the parent-death signal that follows the starting thread.
// The child is a tiny probe program (tests/support/SpawnProbe.cpp) that reports over descriptor 3.

#include "platform/os/SpawnedProcess.h"
#include "platform/os/LocalSocketPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* kProbe = VIRMOL_SPAWN_PROBE_PATH;
constexpr int kReportExitCode = 7;
// Only against a hang: the probe answers at once.
constexpr int kHangLimitMs = 10000;

// Reads the child's lines from the pair until stop(text) holds or the child's end closes (each wait bounded
// by kHangLimitMs).
std::string ReadFromChild(LocalSocketPair& pair, const std::function<bool(const std::string&)>& stop)
{
    std::string text;
    while (!stop(text))
    {
        pollfd watch{pair.OwnEnd(), POLLIN, 0};
        if (poll(&watch, 1, kHangLimitMs) <= 0)
            break;
        char buffer[512];
        std::size_t moved = 0;
        const SocketStatus status = pair.ReceiveSome(buffer, sizeof(buffer), moved);
        if (status == SocketStatus::kClosed || status == SocketStatus::kFailed)
            break;
        text.append(buffer, moved);
    }
    return text;
}

std::string ReadUntilClosed(LocalSocketPair& pair)
{
    return ReadFromChild(pair, [](const std::string&) { return false; });
}

bool SaysReady(const std::string& text)
{
    return text.find("ready\n") != std::string::npos;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}

// The kernel's hexadecimal signal set of a "SigBlk:" or "SigIgn:" line.
unsigned long long SignalSet(const std::string& text, const std::string& name)
{
    const std::vector<std::string> lines = LinesStartingWith(text, name + ":");
    return lines.empty() ? ~0ull : std::strtoull(lines[0].c_str(), nullptr, 16);
}

unsigned long long Bit(int sig)
{
    return 1ull << (sig - 1);
}

// A zombie still answers kill(pid, 0); a reaped process does not.
bool ProcessIsGone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Sets a signal's action for the test's duration.
class ScopedSignalAction
{
public:
    ScopedSignalAction(int sig, void (*handler)(int)) : m_sig(sig)
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigaction(sig, &action, &m_previous);
    }
    ~ScopedSignalAction() { sigaction(m_sig, &m_previous, nullptr); }
    ScopedSignalAction(const ScopedSignalAction&) = delete;
    ScopedSignalAction& operator=(const ScopedSignalAction&) = delete;

private:
    int m_sig;
    struct sigaction m_previous = {};
};
} // namespace

TEST(SpawnedProcess, TheChildGetsItsLinkAsDescriptor3TheEnvironmentEditsAndACleanSignalState)
{
    // What a host may have about it when it starts the child: descriptors without close-on-exec, signals
    // blocked on its thread or ignored, variables for its own toolkit.
    const int hostFile = open("/dev/null", O_RDONLY);
    ASSERT_GE(hostFile, 0);
    sigset_t blocked, previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previousMask), 0);
    ScopedSignalAction ignoredInterrupt(SIGINT, SIG_IGN);
    ScopedSignalAction ignoredPipe(SIGPIPE, SIG_IGN);
    setenv("VIRMOL_SPAWN_TEST_KEPT", "kept", 1);
    setenv("VIRMOL_SPAWN_TEST_DROPPED", "host's", 1);
    setenv("VIRMOL_SPAWN_TEST_REPLACED", "host's", 1);
    const EnvironmentEdits edits{
        {"VIRMOL_SPAWN_TEST_DROPPED"},
        {{"VIRMOL_SPAWN_TEST_REPLACED", "child's"}, {"VIRMOL_SPAWN_TEST_ADDED", "added"}}};

    LocalSocketPair pair;
    ASSERT_TRUE(pair.IsOpen()) << pair.Error();
    SpawnedProcess child;
    std::string error;
    const bool started = child.Start(kProbe,
                                     {"report", "VIRMOL_SPAWN_TEST_KEPT", "VIRMOL_SPAWN_TEST_DROPPED",
                                      "VIRMOL_SPAWN_TEST_REPLACED", "VIRMOL_SPAWN_TEST_ADDED"},
                                     edits, pair.ChildEnd(), error);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    close(hostFile);
    unsetenv("VIRMOL_SPAWN_TEST_KEPT");
    unsetenv("VIRMOL_SPAWN_TEST_DROPPED");
    unsetenv("VIRMOL_SPAWN_TEST_REPLACED");
    ASSERT_TRUE(started) << error;
    pair.CloseChildEnd();
    const std::string report = ReadUntilClosed(pair);

    std::vector<std::string> fds = LinesStartingWith(report, "fd ");
    EXPECT_NE(std::find(fds.begin(), fds.end(), "3"), fds.end()) << report;
    for (const std::string& fd : fds)
        EXPECT_LE(std::atoi(fd.c_str()), 3) << report;
    EXPECT_EQ(
        LinesStartingWith(report, "env "),
        (std::vector<std::string>{"VIRMOL_SPAWN_TEST_KEPT=kept", "VIRMOL_SPAWN_TEST_DROPPED unset",
                                  "VIRMOL_SPAWN_TEST_REPLACED=child's", "VIRMOL_SPAWN_TEST_ADDED=added"}))
        << report;
    EXPECT_EQ(SignalSet(report, "SigBlk"), 0u) << report;
    EXPECT_EQ(SignalSet(report, "SigIgn") & (Bit(SIGINT) | Bit(SIGPIPE)), 0u) << report;

    const ProcessExit exit = child.WaitExit(kHangLimitMs);
    EXPECT_TRUE(exit.ended);
    EXPECT_FALSE(exit.signalled);
    EXPECT_EQ(exit.code, kReportExitCode);
}

TEST(SpawnedProcess, TheChildsEndIsSeenThroughItsPidFdAndNoZombieStays)
{
    struct Case
    {
        const char* what;
        const char* mode;
        std::function<ProcessExit(SpawnedProcess&)> end;
        bool signalled;
        int code;
    };
    const Case cases[] = {
        {"exits", "report", [](SpawnedProcess& child) { return child.WaitExit(kHangLimitMs); }, false,
         kReportExitCode},
        {"terminated", "wait",
         [](SpawnedProcess& child)
         {
             EXPECT_TRUE(child.Signal(SIGTERM));
             return child.WaitExit(kHangLimitMs);
         },
         true, SIGTERM},
        {"killed", "wait", [](SpawnedProcess& child) { return child.Kill(); }, true, SIGKILL},
        // A host whose SIGCHLD handler waits for every child takes the status first.
        {"reaped by the host", "wait",
         [](SpawnedProcess& child)
         {
             kill(child.Pid(), SIGTERM);
             int status = 0;
             EXPECT_EQ(waitpid(child.Pid(), &status, 0), child.Pid());
             return child.WaitExit(kHangLimitMs);
         },
         false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LocalSocketPair pair;
        ASSERT_TRUE(pair.IsOpen()) << pair.Error();
        SpawnedProcess child;
        std::string error;
        ASSERT_TRUE(child.Start(kProbe, {c.mode}, {}, pair.ChildEnd(), error)) << error;
        pair.CloseChildEnd();
        // A waiting child runs until the row ends it; one that exits by itself may be gone already.
        if (std::string(c.mode) == "wait")
        {
            ASSERT_TRUE(SaysReady(ReadFromChild(pair, SaysReady)));
            EXPECT_TRUE(child.IsRunning());
            EXPECT_EQ(child.WaitExit(0).ended, false);
        }

        const pid_t pid = child.Pid();
        const ProcessExit exit = c.end(child);
        EXPECT_TRUE(exit.ended);
        EXPECT_EQ(exit.signalled, c.signalled);
        EXPECT_EQ(exit.code, c.code);
        EXPECT_FALSE(child.IsRunning());
        EXPECT_EQ(child.PidFd(), -1);
        EXPECT_FALSE(child.Signal(SIGTERM));
        EXPECT_TRUE(ProcessIsGone(pid));
    }
}

TEST(SpawnedProcess, AProgramThatCannotStartSaysWhy)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("virmol-spawn-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string notExecutable = (folder / "not-executable").string();
    std::ofstream(notExecutable) << "#!/bin/sh\nexit 0\n";
    chmod(notExecutable.c_str(), 0644);
    struct Case
    {
        std::string path;
        const char* why;
    };
    const Case cases[] = {{(folder / "missing").string(), "No such file or directory"},
                          {notExecutable, "Permission denied"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        SpawnedProcess child;
        std::string error;
        EXPECT_FALSE(child.Start(c.path, {}, {}, -1, error));
        EXPECT_EQ(error, "cannot start " + c.path + ": " + c.why);
        EXPECT_FALSE(child.IsRunning());
        EXPECT_EQ(child.PidFd(), -1);
    }
    std::filesystem::remove_all(folder);
}

// The plug-in starts its editor process from a thread that lives as long as the link: the child's
// parent-death signal fires when that thread ends, though the process lives on.
TEST(SpawnedProcess, AChildAskingForTheParentDeathSignalEndsWhenTheStartingThreadEnds)
{
    LocalSocketPair pair;
    ASSERT_TRUE(pair.IsOpen()) << pair.Error();
    SpawnedProcess child;
    bool started = false;
    bool ready = false;
    std::thread starter(
        [&]
        {
            std::string error;
            started = child.Start(kProbe, {"orphan"}, {}, pair.ChildEnd(), error);
            pair.CloseChildEnd();
            ready = started && SaysReady(ReadFromChild(pair, SaysReady));
        });
    starter.join();
    ASSERT_TRUE(started);
    ASSERT_TRUE(ready);

    const ProcessExit exit = child.WaitExit(kHangLimitMs);
    EXPECT_TRUE(exit.ended);
    EXPECT_TRUE(exit.signalled);
    EXPECT_EQ(exit.code, SIGKILL);
}
