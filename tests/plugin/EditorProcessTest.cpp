// The editor in a process of its own, as the plug-in loaded by a host runs it: a stand-in program speaks the
// link in its place (tests/support/EditorProcessStandIn.cpp) and reports what it received to a file. The
// stand-in draws nothing, so no display is needed; the plug-in only asks whether one is named.

#include "plugin/EditorLibraryAbi.h"
#include "tests/plugin/PluginTestSupport.h"

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kDraggedParameter = 4;
// A window id as the host would pass it; the stand-in only reports it.
constexpr unsigned long kHostWindow = 0x2a00007;

class EditorProcessTest : public virmoltest::PluginTest
{
protected:
    void SetUp() override
    {
        virmoltest::PluginTest::SetUp();
        setenv("DISPLAY", ":97", 1);
        setenv("VIRMOL_EDITOR", "process", 1);
        setenv(editorlib::kTestEditorProcessVariable, VIRMOL_EDITOR_PROCESS_STAND_IN_PATH, 1);
        setenv("VIRMOL_TEST_STAND_IN", "well", 1);
        m_report = (m_dataHome / "stand-in.txt").string();
        setenv("VIRMOL_TEST_STAND_IN_REPORT", m_report.c_str(), 1);
    }

    void TearDown() override
    {
        for (const char* name : {"DISPLAY", "VIRMOL_EDITOR", editorlib::kTestEditorProcessVariable,
                                 "VIRMOL_TEST_STAND_IN", "VIRMOL_TEST_STAND_IN_REPORT"})
            unsetenv(name);
        virmoltest::PluginTest::TearDown();
    }

    static vst::intptr Open(vsthost::HostedPlugin& plugin)
    {
        return plugin.Dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow));
    }

    std::vector<std::string> ReportLines() const
    {
        std::vector<std::string> lines;
        std::istringstream text(virmoltest::ReadFile(m_report));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    int CountLines(const std::string& line) const
    {
        const std::vector<std::string> lines = ReportLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    // The stand-ins started so far, in order.
    std::vector<pid_t> Pids() const
    {
        std::vector<pid_t> pids;
        for (const std::string& line : ReportLines())
            if (line.rfind("pid ", 0) == 0)
                pids.push_back(static_cast<pid_t>(std::stol(line.substr(4))));
        return pids;
    }

    // Gone and reaped: a zombie still has its folder.
    static bool IsGone(pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

    // The host's GUI thread idles (and its audio renders a block) until done holds; false when it never did
    // (a guard against a hang, generous for a loaded machine: no timing is tested).
    static bool IdleUntil(vsthost::HostedPlugin& plugin, const std::function<bool()>& done)
    {
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        for (int round = 0; round < 3000; ++round)
        {
            if (done())
                return true;
            plugin.ProcessBlock(nullptr, outputs, 256);
            plugin.Dispatch(vst::effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    // The proxy's lines about the editor process, without the one that says where the editor runs.
    std::vector<std::string> ProblemLines()
    {
        std::vector<std::string> lines;
        std::istringstream text(virmoltest::TakeEditorProxyLines(DataDirectory()));
        for (std::string line; std::getline(text, line);)
            if (line.find("the editor runs in a process of its own") == std::string::npos)
                lines.push_back(line);
        return lines;
    }

    std::string m_report;
};

std::vector<float> DraggedValues(const std::vector<std::string>& lines)
{
    std::vector<float> values;
    const std::string prefix = "value " + std::to_string(kDraggedParameter) + " ";
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            values.push_back(std::stof(line.substr(prefix.size())));
    return values;
}
} // namespace

TEST_F(EditorProcessTest, AGaugeDragReachesTheHostInOrderAtItsIdleCallsAndTheHostsValuesReachTheEditor)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    plugin->ClearLogs();
    ASSERT_EQ(Open(*plugin), 1);
    vst::ERect* rect = nullptr;
    ASSERT_EQ(plugin->Dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 870);
    EXPECT_EQ(rect->bottom - rect->top, 650);
    EXPECT_EQ(CountLines("open " + std::to_string(kHostWindow)), 1);
    // The state came first: the current program and the bank.
    const std::vector<std::string> lines = ReportLines();
    const auto state = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.rfind("state 0 ", 0) == 0; });
    ASSERT_NE(state, lines.end());
    EXPECT_GT(std::stol(state->substr(8)), 1000);

    // Sent by the editor, not yet passed on: the host hears the gestures on its GUI thread, at its idle
    // calls.
    for (int wait = 0; wait < 1000 && CountLines("dragged") == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(CountLines("dragged"), 1);
    EXPECT_EQ(plugin->CallCount(vst::audioMasterBeginEdit), 0);
    EXPECT_TRUE(plugin->AutomationLog().empty());
    ASSERT_TRUE(IdleUntil(*plugin, [&] { return plugin->CallCount(vst::audioMasterEndEdit) > 0; }));

    std::vector<vst::int32> gestures;
    for (const vst::int32 opcode : plugin->OpcodeLog())
        if (opcode == vst::audioMasterBeginEdit || opcode == vst::audioMasterAutomate ||
            opcode == vst::audioMasterEndEdit)
            gestures.push_back(opcode);
    const std::vector<vst::int32> expected = {vst::audioMasterBeginEdit, vst::audioMasterAutomate,
                                              vst::audioMasterAutomate,  vst::audioMasterAutomate,
                                              vst::audioMasterAutomate,  vst::audioMasterEndEdit};
    EXPECT_EQ(gestures, expected);
    for (const vsthost::HostCall& call : plugin->CallLog())
    {
        if (call.opcode == vst::audioMasterBeginEdit || call.opcode == vst::audioMasterEndEdit)
        {
            EXPECT_EQ(call.index, kDraggedParameter);
        }
    }
    const std::vector<vsthost::AutomationRecord> automation = plugin->AutomationLog();
    ASSERT_EQ(automation.size(), 4u);
    for (std::size_t i = 0; i < automation.size(); ++i)
    {
        EXPECT_EQ(automation[i].index, kDraggedParameter);
        if (i > 0)
        {
            EXPECT_GT(automation[i].value, automation[i - 1].value);
        }
    }
    EXPECT_NEAR(plugin->GetParameter(kDraggedParameter), automation.back().value, 1e-4);

    // The other way: what the host sets reaches the editor.
    plugin->SetParameter(kDraggedParameter, 0.35f);
    ASSERT_TRUE(IdleUntil(*plugin,
                          [&]
                          {
                              const std::vector<float> values = DraggedValues(ReportLines());
                              return !values.empty() && std::fabs(values.back() - 0.35f) < 1e-3f;
                          }));

    const pid_t pid = Pids().back();
    plugin->Dispatch(vst::effEditClose);
    EXPECT_TRUE(IsGone(pid));
    EXPECT_EQ(CountLines("close"), 1);
    plugin->Close();
    EXPECT_TRUE(ProblemLines().empty());
}

// Each close ends the editor process and each open starts one; the instance's end ends one still open.
TEST_F(EditorProcessTest, TwentyOpenCloseCyclesAndTheInstancesEndLeaveNoProcessBehind)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        ASSERT_EQ(Open(*plugin), 1) << cycle;
        plugin->Dispatch(vst::effEditIdle);
        plugin->Dispatch(vst::effEditClose);
    }
    ASSERT_EQ(Open(*plugin), 1);
    plugin->Close();

    const std::vector<pid_t> pids = Pids();
    EXPECT_EQ(pids.size(), 21u);
    EXPECT_EQ(std::set<pid_t>(pids.begin(), pids.end()).size(), pids.size());
    for (const pid_t pid : pids)
        EXPECT_TRUE(IsGone(pid)) << pid;
    EXPECT_EQ(CountLines("close"), 20);
    EXPECT_EQ(CountLines("quit"), 1);
    EXPECT_TRUE(ProblemLines().empty());
}

// A process killed from outside, one that sends a record the link cannot take, or one that ends in the middle
// of a drag: the host renders on, the plug-in tidies up with one line, and the next open starts a new
// process.
TEST_F(EditorProcessTest, AnEditorProcessThatDiesOrBreaksTheLinkWhileOpenIsReplacedAtTheNextOpen)
{
    struct Case
    {
        const char* name;
        const char* behaviour;
        bool killed;
        const char* logged;
    };
    const Case cases[] = {
        {"killed", "well", true, "killed by signal 9"},
        {"malformed record", "malformed", false, "broke the link: editor link: kind 32767"},
        {"ended in the middle of a drag", "halfdrag", false, "exited with code 5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_report);
        setenv("VIRMOL_TEST_STAND_IN", c.behaviour, 1);
        auto plugin = CreateInstance();
        ASSERT_NE(plugin, nullptr);
        ASSERT_EQ(Open(*plugin), 1);
        const pid_t first = Pids().back();
        if (c.killed)
        {
            ASSERT_EQ(kill(first, SIGKILL), 0);
        }
        ASSERT_TRUE(IdleUntil(*plugin, [&] { return IsGone(first); }));
        // The host's window stays empty; its user closes and opens it again. A drag the editor began is
        // ended for the host, which would stay in touch mode otherwise.
        plugin->Dispatch(vst::effEditClose);
        EXPECT_EQ(plugin->CallCount(vst::audioMasterEndEdit), plugin->CallCount(vst::audioMasterBeginEdit));
        plugin->ClearLogs();

        setenv("VIRMOL_TEST_STAND_IN", "well", 1);
        ASSERT_EQ(Open(*plugin), 1);
        const pid_t second = Pids().back();
        EXPECT_NE(second, first);
        EXPECT_EQ(CountLines("open " + std::to_string(kHostWindow)), 2);
        ASSERT_TRUE(IdleUntil(*plugin, [&] { return plugin->CallCount(vst::audioMasterEndEdit) > 0; }));
        plugin->Dispatch(vst::effEditClose);
        EXPECT_TRUE(IsGone(second));
        plugin->Close();

        const std::vector<std::string> lines = ProblemLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("process " + std::to_string(first) + " "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
}

// An editor process that cannot be had: the open answers 0 with one line, nothing is left running, and a
// later open with a working program opens.
TEST_F(EditorProcessTest, AnOpenThatGetsNoEditorAnswersZeroWithOneLineAndLeavesNoProcess)
{
    struct Case
    {
        const char* name;
        const char* program; // null: the stand-in
        const char* behaviour;
        const char* logged;
    };
    const Case cases[] = {
        {"program missing", "/nonexistent/Virmol.editor-process", "well",
         "no editor process: cannot start /nonexistent/Virmol.editor-process: No such file or directory"},
        {"exits at once", nullptr, "exit", "exited with code 3"},
        {"never answers", nullptr, "silent", "did not answer within 10000 ms"},
        {"cannot open the editor", nullptr, "refuses", "could not open the editor: no window to open into"},
        {"another engine", nullptr, "stranger", "the editor process's engine differs from the plug-in's"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_report);
        setenv(editorlib::kTestEditorProcessVariable,
               c.program != nullptr ? c.program : VIRMOL_EDITOR_PROCESS_STAND_IN_PATH, 1);
        setenv("VIRMOL_TEST_STAND_IN", c.behaviour, 1);
        auto plugin = CreateInstance();
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(Open(*plugin), 0);
        for (const pid_t pid : Pids())
            EXPECT_TRUE(IsGone(pid)) << pid;
        plugin->Dispatch(vst::effEditClose);

        setenv(editorlib::kTestEditorProcessVariable, VIRMOL_EDITOR_PROCESS_STAND_IN_PATH, 1);
        setenv("VIRMOL_TEST_STAND_IN", "well", 1);
        EXPECT_EQ(Open(*plugin), 1);
        plugin->Close();
        for (const pid_t pid : Pids())
            EXPECT_TRUE(IsGone(pid)) << pid;

        const std::vector<std::string> lines = ProblemLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("CEditorProxy::open() "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
}
