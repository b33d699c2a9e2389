// Installing the help pages into a folder: every page with its sub-folder, a page already there kept when it
// holds the same bytes and replaced when it differs (an older build's, one cut short), and a folder that
// cannot take them reported, not crashed.

#include "gui/links/HelpPageInstaller.h"

#include "support/ByteFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
const std::string kOverview = "<html>overview</html>";
const std::string kReverb = "<html>reverb</html>";

const std::uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

const HelpPageEntry kPages[] = {
    {"overview.html", Bytes(kOverview), static_cast<std::uint32_t>(kOverview.size())},
    {"effects/kadeverb.html", Bytes(kReverb), static_cast<std::uint32_t>(kReverb.size())}};
const HelpPageTable kTable{kPages, 2};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ino_t Inode(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class HelpPageInstallerTest : public ::testing::Test
{
protected:
    bool Install(const std::string& folder)
    {
        return InstallHelpPages(folder, kTable, [this](const std::string& line) { m_log.push_back(line); });
    }

    ScratchDir m_dir;
    std::vector<std::string> m_log;
};
} // namespace

TEST_F(HelpPageInstallerTest, PagesAreWrittenWithTheirFoldersKeptWhenTheSameAndReplacedWhenNot)
{
    const std::string folder = m_dir.File("Help");
    ASSERT_TRUE(Install(folder));
    EXPECT_EQ(ReadText(folder + "/overview.html"), kOverview);
    EXPECT_EQ(ReadText(folder + "/effects/kadeverb.html"), kReverb);
    const ino_t overview = Inode(folder + "/overview.html");

    // A page cut short and an older one of another build: replaced; the page that holds its bytes: kept.
    std::ofstream(folder + "/effects/kadeverb.html", std::ios::trunc) << "<html>rev";
    std::ofstream(folder + "/notes.txt") << "mine";
    m_log.clear();
    ASSERT_TRUE(Install(folder));
    EXPECT_EQ(ReadText(folder + "/effects/kadeverb.html"), kReverb);
    EXPECT_EQ(Inode(folder + "/overview.html"), overview);
    EXPECT_EQ(ReadText(folder + "/notes.txt"), "mine") << "other files are left alone";
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("stale pages replaced in " + folder + ": 1"), std::string::npos) << m_log[0];
}

TEST_F(HelpPageInstallerTest, AFolderThatCannotTakeThePagesIsReported)
{
    // A file where the folder should be.
    std::ofstream(m_dir.File("Help")) << "not a folder";
    EXPECT_FALSE(Install(m_dir.File("Help")));
    EXPECT_EQ(m_log.size(), 2u);
    m_log.clear();
    EXPECT_FALSE(Install(""));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("no user data directory"), std::string::npos);
}
