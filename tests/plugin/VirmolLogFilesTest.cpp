// The log files of instances in several processes: instance numbers restart in every process, and a plug-in
// scanner or a second host runs the plug-in beside the first. A live instance's files are never taken; a file
// no live instance holds (a process that ended, or was killed, left it) is.

#include "platform/os/FileClaim.h"
#include "support/VstHostCommand.h"

#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using virmoltest::PluginTest;
using virmoltest::ReadFile;

namespace
{
// The files of instance number n of some process, held open and claimed as a live instance holds them.
class LiveInstanceFiles
{
public:
    LiveInstanceFiles(const std::filesystem::path& directory, int number)
    {
        for (const char* kind : {"Log", "Vst"})
        {
            const std::string path = (directory / ("Virmol_" + std::to_string(number) + "_" + kind + ".txt"));
            std::FILE* pFile = nullptr;
            claimed = OpenClaimedForWriting(path, pFile) == FileClaim::kClaimed && claimed;
            if (pFile != nullptr)
            {
                std::fputs("a line of the live instance\n", pFile);
                std::fflush(pFile);
                m_files.push_back(pFile);
            }
        }
    }
    ~LiveInstanceFiles()
    {
        for (std::FILE* pFile : m_files)
            std::fclose(pFile);
    }
    LiveInstanceFiles(const LiveInstanceFiles&) = delete;
    LiveInstanceFiles& operator=(const LiveInstanceFiles&) = delete;

    bool claimed = true;

private:
    std::vector<std::FILE*> m_files;
};

std::string ScanInSecondProcess()
{
    const testsupport::CommandResult scan =
        testsupport::RunVstHost(std::string("info '") + VIRMOL_PLUGIN_PATH + "'");
    return scan.exitCode == 0 ? std::string() : "the scan failed: " + scan.output;
}
} // namespace

TEST_F(PluginTest, AScannerBesideALiveInstanceTakesAnotherNumberAndLaterReusesAFreedOne)
{
    const std::filesystem::path directory = DataDirectory();
    const auto logOf = [&](int number, const char* kind)
    { return ReadFile(directory / ("Virmol_" + std::to_string(number) + "_" + kind + ".txt")); };
    const auto numberOfHeader = [](const std::string& text)
    {
        const std::string header = "\n\nNEW LOG (id=";
        return text.rfind(header, 0) == 0 ? std::stoi(text.substr(header.size()), nullptr, 16) : -1;
    };
    // The number a scan's instance takes in a fresh process, while no other instance lives.
    ASSERT_EQ(ScanInSecondProcess(), "");
    int first = 0;
    while (first < 8 && logOf(first, "Log").empty())
        ++first;
    ASSERT_EQ(numberOfHeader(logOf(first, "Log")), first);
    {
        // Another process's instance holds that number while the scanner, a process of its own, runs again.
        LiveInstanceFiles live(directory, first);
        ASSERT_TRUE(live.claimed);
        ASSERT_EQ(ScanInSecondProcess(), "");
        for (const char* kind : {"Log", "Vst"})
        {
            EXPECT_EQ(logOf(first, kind), "a line of the live instance\n") << kind;
            EXPECT_EQ(numberOfHeader(logOf(first + 1, kind)), first + 1) << kind;
            EXPECT_NE(logOf(first + 1, kind).find("END LOG (id="), std::string::npos) << kind;
        }
    }
    // That instance ended (its process may have been killed): the number is free, its old files replaced.
    ASSERT_EQ(ScanInSecondProcess(), "");
    for (const char* kind : {"Log", "Vst"})
    {
        EXPECT_EQ(numberOfHeader(logOf(first, kind)), first) << kind;
        EXPECT_EQ(logOf(first, kind).find("a line of the live instance"), std::string::npos) << kind;
    }
}
