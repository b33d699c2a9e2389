/*
 * Starts a program with posix_spawnp and follows it through m_pid, which is positive from a
 * successful spawn until Running or Stop gives it up. Both reap the child with waitpid and keep
 * its exit code before setting m_pid to -1, so later calls cannot signal a process id the system
 * has reused.
 */
#include "support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{

constexpr auto kStopLimit = std::chrono::seconds(5);

// The exit code as a shell gives it: the program's own, or 128 + the signal that ended it.
int ExitCodeOf(int status)
{
    // waitpid is called without WUNTRACED, so a paused child is not reported here; an end by
    // SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WaitForExit(pid_t pid, std::chrono::steady_clock::duration limit, int& exitCode)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // A limit of zero or less returns false without polling, so Stop(0) goes on to SIGKILL at
    // once.
    while (std::chrono::steady_clock::now() < end)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            exitCode = ExitCodeOf(status);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> args, const std::string& outputPath)
{
    const char* output = outputPath.empty() ? "/dev/null" : outputPath.c_str();
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // The pointers borrow the strings in args, which outlive the spawn call; the null ends the
    // list.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's chatter would bury the test's own output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added, so stderr joins the already redirected stdout.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
    {
        m_exitCode = ExitCodeOf(status);
        m_pid = -1;
        return false;
    }
    return true;
}

void ChildProcess::Stop()
{
    Stop(std::chrono::duration<double>(kStopLimit).count());
}

void ChildProcess::Stop(double graceSeconds)
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    const auto grace = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(graceSeconds));
    if (!WaitForExit(m_pid, grace, m_exitCode))
    {
        kill(m_pid, SIGKILL);
        // SIGKILL cannot be caught, but the child must still be reaped or it stays a zombie.
        WaitForExit(m_pid, kStopLimit, m_exitCode);
    }
    m_pid = -1;
}

void ChildProcess::Signal(int signal)
{
    if (m_pid > 0)
        kill(m_pid, signal);
}
