/*
 * Finds this process's direct children by comparing the parent pid in each /proc/<pid>/stat with
 * its own.
 */
#include "tests/support/guihost/ChildProcesses.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace guihost
{
std::vector<int> ChildProcesses()
{
    std::vector<int> children;
    const std::string self = std::to_string(getpid());
    std::error_code error;
    // With the error code given, a /proc that cannot be opened yields no entries and so an empty
    // result.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid ...: the name may hold spaces, so read after its closing parenthesis.
        const std::size_t close = stat.rfind(')');
        // A process that ended since the listing leaves the line empty and is skipped here.
        if (close == std::string::npos)
            continue;
        // From "12 (a b) S 7" this reads state "S" and parent "7".
        std::istringstream fields(stat.substr(close + 1));
        std::string state, parent;
        fields >> state >> parent;
        if (parent == self)
            children.push_back(std::stoi(name));
    }
    return children;
}
} // namespace guihost
