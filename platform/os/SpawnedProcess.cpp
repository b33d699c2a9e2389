#include "platform/os/SpawnedProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Through the system calls: glibc 2.36's <sys/pidfd.h> declares its wrappers without C linkage for C++.
int OpenPidFd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int SendSignal(int pidFd, int sig)
{
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidFd, sig, nullptr, 0));
}

// The descriptor the child finds its link on.
constexpr int kChildFd = 3;

// Signals a host may block or ignore for its own reasons; the child starts with their default actions, as a
// program started from a shell would.
constexpr int kDefaultedSignals[] = {SIGPIPE, SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT};

bool NameIs(const char* entry, const std::string& name)
{
    return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

// This process's environment without the removed names and the names set anew, then the names set.
std::vector<std::string> EditedEnvironment(const EnvironmentEdits& edits)
{
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        bool keep = true;
        for (const std::string& name : edits.remove)
            keep = keep && !NameIs(*entry, name);
        for (const auto& [name, value] : edits.set)
            keep = keep && !NameIs(*entry, name);
        if (keep)
            result.emplace_back(*entry);
    }
    for (const auto& [name, value] : edits.set)
        result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The spawn's own resources, released whatever happens.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Every step answers 0 or an error number.
    int Prepare(int fdForChild)
    {
        int failed = 0;
        // dup2 clears close-on-exec for the new descriptor only; closefrom then drops every other one the
        // host holds (its sockets, files, the pair's own end), whatever their flags.
        if (fdForChild >= 0)
            failed = failed != 0 ? failed : posix_spawn_file_actions_adddup2(&actions, fdForChild, kChildFd);
        failed = failed != 0 ? failed : posix_spawn_file_actions_addclosefrom_np(&actions, kChildFd + 1);
        sigset_t empty;
        sigemptyset(&empty);
        sigset_t defaulted;
        sigemptyset(&defaulted);
        for (int sig : kDefaultedSignals)
            sigaddset(&defaulted, sig);
        failed = failed != 0 ? failed : posix_spawnattr_setsigmask(&attributes, &empty);
        failed = failed != 0 ? failed : posix_spawnattr_setsigdefault(&attributes, &defaulted);
        const short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        return failed != 0 ? failed : posix_spawnattr_setflags(&attributes, flags);
    }
};

ProcessExit ExitOf(const siginfo_t& info)
{
    ProcessExit exit;
    exit.ended = true;
    exit.signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    exit.code = info.si_status;
    return exit;
}
} // namespace

SpawnedProcess::~SpawnedProcess()
{
    Kill();
}

bool SpawnedProcess::Start(const std::string& path, const std::vector<std::string>& args,
                           const EnvironmentEdits& edits, int fdForChild, std::string& error)
{
    if (IsRunning())
    {
        error = "cannot start " + path + ": the program started before still runs";
        return false;
    }
    std::vector<std::string> argTexts{path};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<std::string> environmentTexts = EditedEnvironment(edits);
    std::vector<char*> argv = Pointers(argTexts);
    std::vector<char*> envp = Pointers(environmentTexts);

    SpawnSetup setup;
    int failed = setup.Prepare(fdForChild);
    pid_t pid = -1;
    // glibc's posix_spawn reports the child's failed exec here (a missing or non-executable file), having
    // reaped that child itself.
    if (failed == 0)
        failed = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    if (failed != 0)
    {
        error = "cannot start " + path + ": " + std::strerror(failed);
        return false;
    }
    m_pid = pid;
    m_exit = ProcessExit();
    // The child cannot have been reaped by anyone between the spawn and here unless a host reaps every
    // child; then the pidfd cannot be had and the child counts as ended.
    m_pidFd = OpenPidFd(pid);
    if (m_pidFd < 0)
    {
        m_exit.ended = true;
        error = "cannot watch " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool SpawnedProcess::Signal(int sig)
{
    return IsRunning() && SendSignal(m_pidFd, sig) == 0;
}

ProcessExit SpawnedProcess::WaitExit(int timeoutMs)
{
    if (!IsRunning())
        return m_exit;
    pollfd watch{m_pidFd, POLLIN, 0};
    int ready = 0;
    do
        ready = poll(&watch, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready > 0)
        Reap();
    return m_exit;
}

ProcessExit SpawnedProcess::Kill()
{
    if (!IsRunning())
        return m_exit;
    // SIGKILL cannot be caught or ignored: the wait in Reap ends as soon as the kernel has ended the child.
    SendSignal(m_pidFd, SIGKILL);
    Reap();
    return m_exit;
}

// Collects the ended child's status (so that no zombie stays) and lets go of the pidfd.
void SpawnedProcess::Reap()
{
    if (m_pidFd < 0)
        return;
    if (!m_exit.ended)
    {
        siginfo_t info{};
        int result = 0;
        do
            result = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidFd), &info, WEXITED);
        while (result < 0 && errno == EINTR);
        if (result == 0)
            m_exit = ExitOf(info);
        else
            m_exit.ended = true; // ECHILD: another waiter reaped it; its status is lost
    }
    close(m_pidFd);
    m_pidFd = -1;
}
