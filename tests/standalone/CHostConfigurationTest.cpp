// The standalone program's settings file: where it lives, what a user wrote before the first start, the
// drivers' groups, and a folder that cannot be written.

#include "SoloTestSupport.h"

#include <fstream>

using solotest::SoloFixture;

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F(SoloFixture, SettingsLiveInTheXdgConfigFolderAndEveryWriteIsOnDiskAtOnce)
{
    const std::string path = CHostConfiguration::FilePath();
    EXPECT_EQ(path, std::string(std::getenv("XDG_CONFIG_HOME")) + "/VirmolSolo/VirmolSolo.conf");
    Configure(CHostConfiguration::kActiveProgramKey, "4");
    // The file config's own form of a key with spaces (it reads keys written without the backslash too).
    EXPECT_NE(ReadFile(path).find("Active\\ Program=4"), std::string::npos) << ReadFile(path);
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(SoloFixture, SettingsAUserWroteBeforeTheFirstStartAreRead)
{
    const std::string path = CHostConfiguration::FilePath();
    wxFileName::Mkdir(wxFileName(wxString::FromUTF8(path)).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    std::ofstream(path) << "ASIO Driver Name=JACK\nMIDI Input Devs=JACK: seq:out;ALSA: Keys:Port 1\n";
    EXPECT_EQ(Setting(CHostConfiguration::kDriverNameKey), "JACK");
    EXPECT_EQ(Setting(CHostConfiguration::kMidiInputsKey), "JACK: seq:out;ALSA: Keys:Port 1");
    EXPECT_EQ(Setting(CHostConfiguration::kActiveProgramKey), "<none>");
}

TEST_F(SoloFixture, ADriversGroupIsReadWholeAndWrittenWithoutLosingItsOtherEntries)
{
    using Entries = std::map<std::string, std::string>;
    const std::string path = CHostConfiguration::FilePath();
    wxFileName::Mkdir(wxFileName(wxString::FromUTF8(path)).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    std::ofstream(path) << "ASIO Driver Name=ALSA\n[ALSA]\nDevice=hw:Keys,0\nPeriod=512\n";
    CHostConfiguration& settings = *CHostConfiguration::GetInstance();
    EXPECT_EQ(settings.ReadGroup("ALSA"), (Entries{{"Device", "hw:Keys,0"}, {"Period", "512"}}));
    EXPECT_EQ(settings.ReadGroup("JACK"), Entries{});

    settings.WriteGroup("ALSA", {{"Period", "1024"}});
    EXPECT_EQ(settings.ReadGroup("ALSA"), (Entries{{"Device", "hw:Keys,0"}, {"Period", "1024"}}));
    EXPECT_EQ(Setting(CHostConfiguration::kDriverNameKey), "ALSA");
    const std::string file = ReadFile(path);
    EXPECT_NE(file.find("Period=1024"), std::string::npos) << file;
    EXPECT_EQ(file.find("[JACK]"), std::string::npos) << file; // a group only asked for is not made
}

TEST_F(SoloFixture, AFolderThatCannotBeMadeLeavesTheDefaultsAndIsReportedOnce)
{
    // A file where the folder should be: nothing can be made below it, whoever runs the test.
    const std::string blocker = std::string(std::getenv("XDG_CONFIG_HOME")) + "/blocked";
    std::ofstream(blocker) << "not a folder";
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    EXPECT_EQ(Setting(CHostConfiguration::kDriverNameKey), "<none>");
    Configure(CHostConfiguration::kActiveProgramKey, "3");
    Configure(CHostConfiguration::kActivePluginKey, "Virmol Solo");
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, "Settings");
    EXPECT_EQ(Setting(CHostConfiguration::kActiveProgramKey), "3"); // kept for this run
    EXPECT_EQ(ReadFile(blocker), "not a folder");
}
