#pragma once
// A program a test runs beside itself (a JACK server, a JACK example client), its output going to a file
// (or discarded when no file is named).
// Stopped by its process id: SIGTERM, then SIGKILL when it has not ended within a few seconds; the
// destructor stops it too.

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess
{
public:
    explicit ChildProcess(std::vector<std::string> args, const std::string& outputPath = std::string());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // True while the program runs (and reaps it once it has ended).
    bool Running();
    void Stop();
    // The same, waiting up to graceSeconds before SIGKILL: a program that saves its work as it ends may take
    // longer than a few seconds on a loaded machine.
    void Stop(double graceSeconds);
    // Sends the signal to the running program (SIGSTOP and SIGCONT to pause it).
    void Signal(int signal);
    // Once the program has ended: its exit code, or 128 + the signal that ended it; -1 before.
    int ExitCode() const { return m_exitCode; }

private:
    pid_t m_pid = -1;
    int m_exitCode = -1;
};
