// The standalone program's engine proxy: its answers to the engine's host calls, the MIDI halves, the
// program state file (damaged and partly read files kept, failed saves reported, saves while running) and the
// active program.

#include "SoloTestSupport.h"

#include "engine/core/programs/CProgramFileIO.h"
#include "standalone/proxy/CPluginProxy.h"
#include "support/ProgramMgrTestSupport.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>

using solotest::SoloFixture;

namespace
{
namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class CPluginProxyTest : public SoloFixture
{
protected:
    CPluginProxyTest() { RemoveStateFiles(); }
    ~CPluginProxyTest() override { RemoveStateFiles(); }

    static std::string StatePath() { return CPluginProxy::StateFilePath(); }
    static bool StateFileExists() { return fs::exists(StatePath()); }
    // The state files kept beside the state file: renamed when damaged, copied when read in part.
    static std::set<std::string> KeptFiles(const std::string& kind = "damaged")
    {
        std::set<std::string> kept;
        const std::string prefix = fs::path(StatePath()).filename().string() + "." + kind + "-";
        for (const auto& entry : fs::directory_iterator(fs::path(StatePath()).parent_path()))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                kept.insert(entry.path().string());
        return kept;
    }
    // The one file kept since before was listed; empty (and a failure) when there is not exactly one.
    static std::string NewKeptFile(const std::set<std::string>& before, const std::string& kind = "damaged")
    {
        std::set<std::string> kept = KeptFiles(kind);
        for (const std::string& earlier : before)
            kept.erase(earlier);
        EXPECT_EQ(kept.size(), 1u);
        EXPECT_EQ(KeptFiles(kind).size(), before.size() + 1) << "a file kept before was replaced";
        return kept.size() == 1 ? *kept.begin() : std::string();
    }
    static void RemoveStateFiles()
    {
        std::error_code ignored;
        fs::remove_all(StatePath(), ignored);
        for (const char* kind : {"damaged", "kept"})
            for (const std::string& kept : KeptFiles(kind))
                fs::remove(kept, ignored);
    }
};
} // namespace

TEST_F(CPluginProxyTest, TheHostAnswersOnlyTheVersionAndTheTime)
{
    CPluginProxy proxy(0, false);
    ASSERT_TRUE(proxy.HasEffect());
    EXPECT_EQ(CPluginProxy::HostCallback(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f), 1000);
    const vst::intptr first =
        CPluginProxy::HostCallback(nullptr, vst::audioMasterGetTime, 0, 0, nullptr, 0.0f);
    ASSERT_NE(first, 0);
    EXPECT_EQ(CPluginProxy::HostCallback(nullptr, vst::audioMasterGetTime, 0, 0xFFFF, nullptr, 0.0f), first);
    const auto* time = reinterpret_cast<const vst::VstTimeInfo*>(first);
    EXPECT_EQ(time->tempo, 120.0);
    EXPECT_EQ(time->timeSigNumerator, 4);
    EXPECT_EQ(time->timeSigDenominator, 4);
    EXPECT_EQ(time->flags, 0x2600);
    for (vst::int32 opcode : {0, 2, 3, 6, 8, 13, 14, 15, 32, 33, 42, 43, 44})
        EXPECT_EQ(CPluginProxy::HostCallback(nullptr, opcode, 0, 0, nullptr, 0.0f), 0) << opcode;
}

TEST_F(CPluginProxyTest, AHalfTakesTheFirst5000MessagesAndTheNextBlockStartsEmpty)
{
    CPluginProxy proxy(0, false);
    for (int i = 0; i < CPluginProxy::kEventCapacity + 1; ++i)
        proxy.AddMidiEvent({0, static_cast<std::uint32_t>(0x90 | (i % 100 + 1) << 8 | 64 << 16)});
    const std::vector<std::uint32_t> pending = proxy.PendingMidiData();
    ASSERT_EQ(pending.size(), 5000u);
    EXPECT_EQ(pending.back(), static_cast<std::uint32_t>(0x90 | (4999 % 100 + 1) << 8 | 64 << 16));
    proxy.FlushMidiEvents();
    EXPECT_TRUE(proxy.PendingMidiData().empty());
    proxy.AddMidiEvent({0, 0x80 | 60 << 8});
    EXPECT_EQ(proxy.PendingMidiData().size(), 1u);
}

TEST_F(CPluginProxyTest, TheActiveProgramSettingSelectsAProgramOfTheBankOrTheFirst)
{
    struct Case
    {
        const char* setting;
        int program;
    };
    const Case cases[] = {{"7", 7},  {"31", 31},    {"12abc", 12}, {"", 0},  {"abc", 0},
                          {"32", 0}, {"999999", 0}, {"-3", 0},     {" 5", 0}};
    CPluginProxy proxy(0, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting);
        proxy.SetProgram(3);
        Configure(CHostConfiguration::kActiveProgramKey, c.setting);
        proxy.RestoreActiveProgram();
        EXPECT_EQ(proxy.GetProgram(), c.program);
    }
}

TEST_F(CPluginProxyTest, TheStateFileAndActiveProgramWrittenAtExitAreRestoredAtTheNextStart)
{
    {
        CPluginProxy first(0, false);
        first.RestoreStateAndOpenEditor(); // no state file yet: program 0
        EXPECT_EQ(first.GetProgram(), 0);
        first.SetProgram(5);
        first.SetProgramName("Kept Across Runs");
        first.CloseEditorAndSaveState();
    }
    EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(CPluginProxy::StateFilePath())));
    EXPECT_EQ(Setting(CHostConfiguration::kActiveProgramKey), "5");
    {
        CPluginProxy second(1, false);
        second.RestoreStateAndOpenEditor();
        EXPECT_EQ(second.GetProgram(), 5);
        EXPECT_EQ(second.GetProgramName(), "Kept Across Runs");
    }
    // Without the file the factory bank's first program, whatever the setting says.
    RemoveStateFiles();
    CPluginProxy third(2, false);
    third.RestoreStateAndOpenEditor();
    EXPECT_EQ(third.GetProgram(), 0);
    EXPECT_NE(third.GetProgramName(), "Kept Across Runs");
}

TEST_F(CPluginProxyTest, TheManagerNamesTheActivePluginAtExit)
{
    CHostPluginMgr::GetInstance()->CreatePluginProxy();
    CHostPluginMgr::DeleteInstance();
    EXPECT_EQ(Setting(CHostConfiguration::kActivePluginKey), "Virmol Solo");
}

TEST_F(CPluginProxyTest, ADamagedStateFileIsKeptBesideItReportedOnceAndTheFactoryBankStarts)
{
    {
        CPluginProxy users(0, false);
        users.RestoreStateAndOpenEditor();
        users.SetProgram(5);
        users.SetProgramName("Users Own");
        users.CloseEditorAndSaveState();
    }
    const std::string good = ReadBytes(StatePath());
    const size_t archiveStart = 8 + CProgramFileIO::kBankHeaderSize + 4; // behind the header and the marker
    ASSERT_GT(good.size(), archiveStart + 1000);
    // The header and the marker intact, the archive scrambled: only the engine can tell.
    std::string corrupt = good;
    for (size_t i = archiveStart; i < corrupt.size(); ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    std::string garbage(4096, '\0');
    std::mt19937 random(41);
    for (char& byte : garbage)
        byte = static_cast<char>(random());
    struct Case
    {
        const char* kind;
        std::string bytes;
    };
    const Case cases[] = {{"truncated", good.substr(0, good.size() / 2)},
                          {"corrupt", corrupt},
                          {"garbage", garbage},
                          {"empty", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        WriteBytes(StatePath(), c.bytes);
        const std::set<std::string> keptBefore = KeptFiles();
        Configure(CHostConfiguration::kActiveProgramKey, "5");
        sink.boxes.clear();
        CPluginProxy proxy(1, false);
        proxy.RestoreStateAndOpenEditor();

        // Kept under a name of its own, never over a file kept before (several may come within a second).
        const std::string keptPath = NewKeptFile(keptBefore);
        ASSERT_FALSE(keptPath.empty());
        EXPECT_EQ(ReadBytes(keptPath), c.bytes);
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].caption, "Bank");
        EXPECT_NE(sink.boxes[0].text.find("The bank in " + StatePath() + " cannot be read"),
                  std::string::npos)
            << sink.boxes[0].text;
        EXPECT_NE(sink.boxes[0].text.find(keptPath), std::string::npos) << sink.boxes[0].text;

        // The factory bank, from its first program.
        EXPECT_EQ(proxy.GetProgram(), 0);
        proxy.SetProgram(5);
        EXPECT_NE(proxy.GetProgramName(), "Users Own");
        proxy.CloseEditorAndSaveState();
        EXPECT_EQ(ReadBytes(StatePath()).substr(0, 4), "CcnK");
        EXPECT_EQ(ReadBytes(keptPath), c.bytes);
        EXPECT_EQ(sink.boxes.size(), 1u);
    }
    EXPECT_EQ(KeptFiles().size(), 4u);
}

// Programs this version cannot read as they were written would be lost at the next save: the file as it was
// is copied beside it first, under a name of its own, and one box names both files and the program that did
// not fit. A bank read in full keeps no copy.
TEST_F(CPluginProxyTest, AStateFileReadOnlyInPartIsCopiedBesideItBeforeTheBankIsSavedOverIt)
{
    using namespace programtest;
    Bytes bank;
    std::string fifth;
    {
        CPluginProxy factory(0, false);
        bank = GetChunk(*factory.GetPlugIn(), false);
        fifth = factory.GetPlugIn()->GetProgramMgr()->GetProgramName(5);
    }
    const Bytes damaged = {0x02, 0x00, 0x01, 0x00};
    const Bytes damagedThird = WithEntry(bank, 3, "Damaged", damaged);
    struct Case
    {
        const char* what;
        Bytes chunk;
        bool copied;
        std::string warning; // the engine's, within the box; empty: none
    };
    const Case cases[] = {
        {"a damaged program", damagedThird, true, ""},
        {"a damaged program and one of a later version",
         WithEntry(damagedThird, 9, "Later", UnreadableLaterProgram("Later")), true,
         "Preset Later is incompatible!"},
        {"a program with a parameter this version lacks",
         WithEntry(bank, 5, fifth, WithUnknownParameter(ReadEntry(bank, 5).second)), true,
         "Preset " + fifth + " is incompatible!"},
        {"every program read", bank, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::set<std::string> keptBefore = KeptFiles("kept");
        sink.boxes.clear();
        CPluginProxy proxy(1, false);
        CProgramFileIO(*proxy.GetPlugIn())
            .WriteFile(wxString::FromUTF8(StatePath()), c.chunk.data(),
                       static_cast<std::int32_t>(c.chunk.size()), false, std::string());
        const std::string original = ReadBytes(StatePath());
        proxy.RestoreStateAndOpenEditor();
        std::string keptPath;
        if (!c.copied)
        {
            EXPECT_EQ(KeptFiles("kept"), keptBefore);
            EXPECT_TRUE(sink.boxes.empty());
        }
        else
        {
            keptPath = NewKeptFile(keptBefore, "kept");
            ASSERT_FALSE(keptPath.empty());
            EXPECT_EQ(ReadBytes(keptPath), original);
            ASSERT_EQ(sink.boxes.size(), 1u);
            EXPECT_EQ(sink.boxes[0].caption, "Bank");
            const std::string& text = sink.boxes[0].text;
            EXPECT_NE(text.find("Not every program of the bank in " + StatePath()), std::string::npos)
                << text;
            EXPECT_NE(text.find(keptPath), std::string::npos) << text;
            // The engine's warning in full when there is one, else none of it.
            const std::string warning = c.warning.empty() ? std::string(CProgramMgr::kIncompatibleText)
                                                          : c.warning + " " + CProgramMgr::kIncompatibleText;
            EXPECT_EQ(text.find(warning) != std::string::npos, !c.warning.empty()) << text;
            std::string caption;
            EXPECT_FALSE(proxy.GetPlugIn()->GetProgramMgr()->TakeIncompatibleWarning(caption))
                << "the editor would say it again: " << caption;
        }
        EXPECT_TRUE(KeptFiles().empty()) << "nothing was damaged";

        proxy.SetProgramName("Saved Over");
        proxy.CloseEditorAndSaveState();
        EXPECT_NE(ReadBytes(StatePath()).find("Saved Over"), std::string::npos);
        if (!keptPath.empty())
        {
            EXPECT_EQ(ReadBytes(keptPath), original);
        }
        EXPECT_EQ(sink.boxes.size(), c.copied ? 1u : 0u);
    }
}

TEST_F(CPluginProxyTest, TheStateFileIsReplacedAsAWholeNeverWrittenInPlace)
{
    // A second name for the file of the last session sees what happens to that file itself.
    const std::string previous = "the bank of the last session";
    WriteBytes(StatePath(), previous);
    const std::string secondName = StatePath() + ".second-name";
    fs::create_hard_link(StatePath(), secondName);
    {
        CPluginProxy proxy(0, false);
        EXPECT_TRUE(proxy.SaveState());
    }
    EXPECT_EQ(ReadBytes(secondName), previous);
    EXPECT_EQ(ReadBytes(StatePath()).substr(0, 4), "CcnK");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::path(StatePath()).parent_path()))
        if (entry.path().string().rfind(StatePath(), 0) == 0)
            left.push_back(entry.path().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{StatePath(), secondName})); // no temporary file left over
    fs::remove(secondName);
}

TEST_F(CPluginProxyTest, ABankThatCannotBeSavedIsReportedOnceUntilASaveSucceedsAgain)
{
    // A file where the data folder should be: nothing can be made below it, whoever runs the test.
    const std::string dataHome = std::getenv("XDG_DATA_HOME");
    const std::string blocker = dataHome + "/blocked";
    WriteBytes(blocker, "not a folder");
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    const std::shared_ptr<void> restore(nullptr,
                                        [&](void*)
                                        {
                                            setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
                                            fs::remove_all(blocker);
                                        });
    {
        CPluginProxy proxy(0, false);
        const std::string path = CPluginProxy::StateFilePath();
        proxy.RestoreStateAndOpenEditor();
        EXPECT_FALSE(proxy.SaveState());
        proxy.SetProgramName("Unsaved");
        proxy.CloseEditorAndSaveState();
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].caption, "Bank");
        EXPECT_NE(sink.boxes[0].text.find("The bank cannot be saved to " + path), std::string::npos)
            << sink.boxes[0].text;
        EXPECT_EQ(ReadBytes(blocker), "not a folder");

        // The folder comes back: the save succeeds, and the next failure is reported again.
        fs::remove(blocker);
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(proxy.SaveState());
        fs::remove(path);
        fs::create_directory(path); // a folder where the file should be cannot be replaced
        EXPECT_FALSE(proxy.SaveState());
        EXPECT_EQ(sink.boxes.size(), 2u);
    }
}

TEST_F(CPluginProxyTest, WhileRunningTheBankIsSavedOnceItsChangesHaveRestedForASecond)
{
    using std::chrono::milliseconds;
    const auto start = std::chrono::steady_clock::now();
    const auto at = [&](int ms) { return start + milliseconds(ms); };
    CPluginProxy proxy(0, false);
    proxy.RestoreStateAndOpenEditor(); // no state file: the factory bank
    proxy.SaveStateWhenQuiet(at(0));
    proxy.SaveStateWhenQuiet(at(5000));
    EXPECT_FALSE(StateFileExists()) << "nothing changed";

    proxy.SetProgramName("Rested");
    proxy.SaveStateWhenQuiet(at(5100));
    proxy.SetProgram(4); // a change before the second is over starts it again
    proxy.SaveStateWhenQuiet(at(6000));
    proxy.SaveStateWhenQuiet(at(6900));
    EXPECT_FALSE(StateFileExists());
    proxy.SaveStateWhenQuiet(at(7000));
    ASSERT_TRUE(StateFileExists());
    EXPECT_NE(ReadBytes(StatePath()).find("Rested"), std::string::npos);

    fs::remove(StatePath());
    proxy.SaveStateWhenQuiet(at(9000));
    EXPECT_FALSE(StateFileExists()) << "saved again without a change";

    // A bank read from a file (no edit, the same program) is a change too.
    const std::string bank = StatePath() + ".bank.fxb";
    ASSERT_TRUE(proxy.SaveProgramFile(false, bank));
    ASSERT_TRUE(proxy.LoadProgramFile(false, bank));
    proxy.SaveStateWhenQuiet(at(10000));
    EXPECT_FALSE(StateFileExists());
    proxy.SaveStateWhenQuiet(at(11000));
    EXPECT_TRUE(StateFileExists());
    fs::remove(bank);
}
