#pragma once
// A program this process starts and owns: started without fork (posix_spawn: a host is multi-threaded, and
// fork would run its atfork handlers and copy its address space), watched through a pidfd so that a signal
// or a wait never hits another process that took over a reused pid, and never left behind: the owner waits
// for its end, and the destructor kills and reaps a child that still runs.
//
// What the child gets: descriptors 0-2 as this process has them, the given descriptor as 3 and nothing else;
// an empty signal mask and the default actions of the signals a host commonly blocks or ignores; this
// process's environment with the given edits.
//
// The parent-death signal a child may ask for (prctl PR_SET_PDEATHSIG) follows the thread that started it,
// not the process: a child that asks for it ends when the starting thread ends. Start it from a thread that
// lives exactly as long as the child should.
//
// One thread at a time; Start, Signal, WaitExit and the destructor from the owner's thread.

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct EnvironmentEdits
{
    std::vector<std::string> remove;                      // names taken out
    std::vector<std::pair<std::string, std::string>> set; // names set (added or replaced)
};

// How a child ended.
struct ProcessExit
{
    bool ended = false;     // false: it still runs (WaitExit's time ran out)
    bool signalled = false; // ended by a signal rather than by exit
    int code = -1;          // the exit code, or the signal's number; -1 when someone else reaped it
};

class SpawnedProcess
{
public:
    SpawnedProcess() = default;
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    // Starts path with args (argv[0] is path). fdForChild, when >= 0, becomes the child's descriptor 3.
    // False, with the reason in error ("cannot start <path>: <why>"), when the program cannot be started
    // (missing, not executable, not a program).
    bool Start(const std::string& path, const std::vector<std::string>& args, const EnvironmentEdits& edits,
               int fdForChild, std::string& error);

    bool IsRunning() const { return m_pid > 0 && !m_exit.ended; }
    pid_t Pid() const { return m_pid; }
    // Readable once the child has ended, for the owner's poll; -1 when no child runs.
    int PidFd() const { return m_pidFd; }

    // Sends sig to the child; false when it has ended already.
    bool Signal(int sig);
    // Waits up to timeoutMs for the child to end and reaps it (0: only looks). A child that another part of
    // the process reaped (a host's SIGCHLD handler waiting for every child) counts as ended.
    ProcessExit WaitExit(int timeoutMs);
    // Ends the child now (SIGKILL) and reaps it.
    ProcessExit Kill();

private:
    void Reap();

    pid_t m_pid = -1;
    int m_pidFd = -1;
    ProcessExit m_exit;
};
