#pragma once
// Runs the built test host's command line (VSTHOST_PATH) in a child process, for the tests of the command
// itself and of the plug-in rendered through it.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport
{
struct CommandResult
{
    int exitCode = -1; // -1 when the command could not run or did not exit normally
    std::string output;
};

// The arguments go to the shell as they stand; the command's messages are part of the output.
inline CommandResult RunVstHost(const std::string& arguments)
{
    CommandResult result;
    const std::string command = std::string("'") + VSTHOST_PATH + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        result.output += buffer;
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}
} // namespace testsupport
