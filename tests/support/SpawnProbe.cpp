// A tiny program the process tests start, reporting over descriptor 3 what it was given.
//   report NAME...  writes "fd <n>" per open descriptor, "env NAME=<value>" (or "env NAME unset") per name,
//                   its blocked and ignored signal sets ("SigBlk:", "SigIgn:" as the kernel lists them), then
//                   exits with code 7
//   wait            writes "ready" and waits for a signal
//   orphan          asks for SIGKILL when its parent (the thread that started it) ends, writes "ready", waits

#include <dirent.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
constexpr int kLinkFd = 3;
constexpr int kReportExitCode = 7;

void Say(const std::string& line)
{
    const std::string text = line + "\n";
    if (write(kLinkFd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::_Exit(2);
}

void ReportDescriptors()
{
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        std::_Exit(3);
    while (dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(folder))
            Say(std::string("fd ") + entry->d_name);
    closedir(folder);
}

void ReportSignalSets()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0)
            Say(line);
}

void WaitForSignals()
{
    Say("ready");
    for (;;)
        pause();
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "report")
    {
        ReportDescriptors();
        for (int i = 2; i < argc; ++i)
        {
            const char* value = std::getenv(argv[i]);
            Say(std::string("env ") + argv[i] + (value != nullptr ? std::string("=") + value : " unset"));
        }
        ReportSignalSets();
        return kReportExitCode;
    }
    if (mode == "wait")
        WaitForSignals();
    if (mode == "orphan")
    {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            return 4;
        WaitForSignals();
    }
    return 1;
}
