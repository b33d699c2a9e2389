// The standalone program's engine proxy: its answers to the engine's host calls, the MIDI halves, the
// program state file and the active program.

#include "SoloTestSupport.h"

#include "standalone/proxy/CPluginProxy.h"

#include <wx/log.h>

using solotest::SoloFixture;

namespace
{
class CPluginProxyTest : public SoloFixture
{
protected:
    CPluginProxyTest() { RemoveStateFile(); }
    ~CPluginProxyTest() override { RemoveStateFile(); }
    static void RemoveStateFile()
    {
        const wxLogNull quiet;
        wxRemoveFile(wxString::FromUTF8(CPluginProxy::StateFilePath()));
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
    RemoveStateFile();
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
