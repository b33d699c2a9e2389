// The standalone program's MIDI inputs over the fake MIDI back end: the setting's names, the selection
// dialog and the messages that reach the engine proxy.

#include "SoloTestSupport.h"

#include "standalone/proxy/CPluginProxy.h"
#include "support/AllocationCounter.h"
#include "support/SysCallCounter.h"

using solotest::SoloFixture;

namespace
{
class CHostMidiSystemTest : public SoloFixture
{
protected:
    CHostMidiSystem& Midi() { return *CHostMidiSystem::GetInstance(); }
    std::vector<int> States()
    {
        std::vector<int> states;
        for (const auto& device : Midi().GetDevices())
            states.push_back(device->GetState());
        return states;
    }
    static constexpr int kClosed = CHostMidiInDevice::kClosed;
    static constexpr int kStarted = CHostMidiInDevice::kStarted;
};
} // namespace

TEST_F(CHostMidiSystemTest, TheSettingSplitsAtSemicolons)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(CHostMidiSystem::SplitNames(""), Pieces{});
    EXPECT_EQ(CHostMidiSystem::SplitNames("A"), Pieces{"A"});
    EXPECT_EQ(CHostMidiSystem::SplitNames("A;Missing;B"), (Pieces{"A", "Missing", "B"}));
    EXPECT_EQ(CHostMidiSystem::SplitNames("A;;B"), (Pieces{"A", "", "B"}));
    EXPECT_EQ(CHostMidiSystem::SplitNames("A;"), Pieces{"A"});
    EXPECT_EQ(CHostMidiSystem::SplitNames(";A"), (Pieces{"", "A"}));
}

TEST_F(CHostMidiSystemTest, StartOpensTheNamedInputsAndReportsEachMissingOne)
{
    struct Case
    {
        std::string setting;
        std::vector<int> states; // of inputs A, B, A
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"A;Missing;B", {kStarted, kStarted, kClosed}, {"Missing"}},
        {"", {kClosed, kClosed, kClosed}, {}},
        {"A;;B", {kStarted, kStarted, kClosed}, {""}},
        {"B;B;Nope;Nix", {kClosed, kStarted, kClosed}, {"Nope", "Nix"}},
        {"a", {kClosed, kClosed, kClosed}, {"a"}}, // names are case-sensitive
    };
    midi.SetNames({"A", "B", "A"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting);
        Configure(CHostConfiguration::kMidiInputsKey, c.setting);
        sink.boxes.clear();
        EXPECT_TRUE(Midi().Start());
        EXPECT_EQ(States(), c.states);
        ASSERT_EQ(sink.boxes.size(), c.missing.size());
        for (size_t i = 0; i < c.missing.size(); ++i)
        {
            EXPECT_EQ(sink.boxes[i].text, "Midi input '" + c.missing[i] + "' not found");
            EXPECT_EQ(sink.boxes[i].caption, "Plugin Manager Error");
        }
        CHostMidiSystem::DeleteInstance();
    }
}

TEST_F(CHostMidiSystemTest, TheDialogOpensTheChosenInputsClosesTheOthersAndStoresTheirNames)
{
    midi.SetNames({"A", "B", "C"});
    Configure(CHostConfiguration::kMidiInputsKey, "B");
    Midi().Start();

    sink.manyConfirms = false; // cancel changes nothing
    Midi().SelectInputs(nullptr);
    EXPECT_EQ(sink.manyCaptions, std::vector<std::string>{"MIDI input selection"});
    EXPECT_EQ(sink.preselectedMany, std::vector<int>{1});
    EXPECT_EQ(States(), (std::vector<int>{kClosed, kStarted, kClosed}));

    sink.manyConfirms = true;
    sink.manyAnswer = {0, 2};
    Midi().SelectInputs(nullptr);
    EXPECT_EQ(States(), (std::vector<int>{kStarted, kClosed, kStarted}));
    EXPECT_EQ(Setting(CHostConfiguration::kMidiInputsKey), "A;C");

    sink.manyAnswer = {};
    Midi().SelectInputs(nullptr);
    EXPECT_EQ(States(), (std::vector<int>{kClosed, kClosed, kClosed}));
    EXPECT_EQ(Setting(CHostConfiguration::kMidiInputsKey), "");
}

// An input's callback may run on JACK's process thread, which drives the audio too: the hand-over to the
// engine takes no lock (so it waits for no thread), allocates nothing and writes nothing.
TEST_F(CHostMidiSystemTest, AMessageIsHandedOverWithoutALockAnAllocationOrAWrite)
{
    midi.SetNames({"Keys"});
    Configure(CHostConfiguration::kMidiInputsKey, "Keys");
    Midi().Start();
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->CreatePluginProxy();
    for (int note = 60; note < 68; ++note)
    {
        const std::vector<unsigned char> message = {0x90, static_cast<unsigned char>(note), 100};
        testsupport::AllocationCounter allocations;
        testsupport::SysCallCounter calls;
        midi.Send("Keys", message, 0);
        EXPECT_EQ(allocations.GetCount(), 0);
        EXPECT_EQ(calls.GetLocks(), 0);
        EXPECT_EQ(calls.GetWrites(), 0);
    }
    EXPECT_EQ(proxy->PendingMidiData().size(), 8u);
}

TEST_F(CHostMidiSystemTest, MessagesOfOneTwoAndThreeBytesReachTheProxyPackedStatusFirst)
{
    midi.SetNames({"Keys"});
    Configure(CHostConfiguration::kMidiInputsKey, "Keys");
    Midi().Start();
    midi.Send("Keys", {0x90, 60, 100}, 1); // before any proxy: dropped
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->CreatePluginProxy();
    midi.Send("Keys", {0xF8}, 2);
    midi.Send("Keys", {0xC0, 5}, 3);
    midi.Send("Keys", {0x90, 60, 100}, 4);
    EXPECT_EQ(proxy->PendingMidiData(), (std::vector<std::uint32_t>{0xF8, 0x05C0, 0x643C90}));

    Midi().Stop(); // detached: nothing more reaches the engine
    midi.Send("Keys", {0x80, 60, 0}, 5);
    EXPECT_EQ(proxy->PendingMidiData().size(), 3u);
}

// Inputs come and go: an input of the setting that is missing at start is opened once it appears, one that
// goes away is closed and opened again when it is back, all without a box (the start's one aside). Inputs
// outside the setting stay closed.
TEST_F(CHostMidiSystemTest, PollOpensTheSettingsInputsWhenTheyAppearAndAgainWhenTheyComeBack)
{
    midi.SetNames({"Keys"});
    Configure(CHostConfiguration::kMidiInputsKey, "Keys;Pads");
    Midi().Start();
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->CreatePluginProxy();
    ASSERT_EQ(sink.boxes.size(), 1u);
    Midi().Poll();
    EXPECT_EQ(States(), std::vector<int>{kStarted});

    midi.SetNames({"Other", "Keys", "Pads"}); // a source started after the program
    Midi().Poll();
    EXPECT_EQ(States(), (std::vector<int>{kClosed, kStarted, kStarted}));
    midi.Send("Pads", {0x90, 62, 90}, 1);

    midi.Remove("Keys"); // its source ended (or its server went away)
    Midi().Poll();
    EXPECT_EQ(midi.OpenPorts(), 1);
    midi.Send("Keys", {0x90, 60, 100}, 2);
    midi.SetNames({"Keys", "Other", "Pads"});
    Midi().Poll();
    EXPECT_EQ(States(), (std::vector<int>{kStarted, kClosed, kStarted}));
    midi.Send("Keys", {0x90, 64, 80}, 3);

    EXPECT_EQ(proxy->PendingMidiData(), (std::vector<std::uint32_t>{0x5A3E90, 0x504090}));
    EXPECT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(Setting(CHostConfiguration::kMidiInputsKey), "Keys;Pads");
}

// The dialog's choice refers to the list it showed: a poll that runs meanwhile (the dialog's event loop runs
// the program's timers) leaves that list alone.
TEST_F(CHostMidiSystemTest, TheSelectionAppliesToTheListTheDialogShowed)
{
    midi.SetNames({"A", "B"});
    Configure(CHostConfiguration::kMidiInputsKey, "B;Missing");
    Midi().Start();
    sink.whileChoosing = [this]
    {
        midi.SetNames({"New", "A", "B"});
        Midi().Poll();
    };
    sink.manyConfirms = true;
    sink.manyAnswer = {0};
    Midi().SelectInputs(nullptr);
    EXPECT_EQ(sink.offered, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Setting(CHostConfiguration::kMidiInputsKey), "A");
    const CHostMidiInDevice* a = nullptr;
    for (const auto& device : Midi().GetDevices())
        if (device->GetName() == "A")
            a = device.get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetState(), kStarted);
}
