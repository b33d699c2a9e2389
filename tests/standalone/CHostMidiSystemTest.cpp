// The standalone program's MIDI inputs over the fake MIDI back end: the setting's names, the selection
// dialog, the messages that reach the engine proxy and the boxes of those that do not.

#include "SoloTestSupport.h"

#include "standalone/proxy/CPluginProxy.h"
#include "support/AllocationCounter.h"
#include "support/SysCallCounter.h"

#include <thread>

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
    EXPECT_EQ(CHostMidiSystem::SplitNames("A;;B"), (Pieces{"A", "B"}));
    EXPECT_EQ(CHostMidiSystem::SplitNames("A;"), Pieces{"A"});
    EXPECT_EQ(CHostMidiSystem::SplitNames(";A"), Pieces{"A"});
    EXPECT_EQ(CHostMidiSystem::SplitNames(";;"), Pieces{});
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
        {"A;;B", {kStarted, kStarted, kClosed}, {}},
        {";;", {kClosed, kClosed, kClosed}, {}},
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

TEST_F(CHostMidiSystemTest, TheDialogListsTheInputsPresentWhenItOpens)
{
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->CreatePluginProxy();
    midi.SetNames({});
    Midi().Start();
    Midi().SelectInputs(nullptr); // none at all: said in a box, no empty list
    EXPECT_TRUE(sink.manyCaptions.empty());
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, CHostMidiSystem::kNoInputsText);
    EXPECT_EQ(sink.boxes[0].caption, "MIDI input selection");

    // Sources started after the program are offered.
    midi.SetNames({"A", "B"});
    sink.manyConfirms = true;
    sink.manyAnswer = {1};
    // One more appears in front while the user chooses: B is still the input opened.
    sink.whileChoosing = [this] { midi.SetNames({"New", "A", "B"}); };
    Midi().SelectInputs(nullptr);
    sink.whileChoosing = nullptr;
    EXPECT_EQ(sink.offered, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Setting(CHostConfiguration::kMidiInputsKey), "B");
    midi.Send("B", {0x90, 60, 100}, 1);
    midi.Send("A", {0x90, 61, 100}, 2);
    midi.Send("New", {0x90, 62, 100}, 3);
    EXPECT_EQ(proxy->PendingMidiData(), std::vector<std::uint32_t>{0x643C90});

    // B's source goes: its input, still open, stays listed and ticked, so that it can be unticked.
    midi.SetNames({"New", "A"});
    sink.manyAnswer = {0};
    Midi().SelectInputs(nullptr);
    EXPECT_EQ(sink.offered, (std::vector<std::string>{"New", "A", "B"}));
    EXPECT_EQ(sink.preselectedMany, std::vector<int>{2});
    EXPECT_EQ(States(), (std::vector<int>{kStarted, kClosed, kClosed}));
    EXPECT_EQ(Setting(CHostConfiguration::kMidiInputsKey), "New");
    EXPECT_EQ(midi.OpenPorts(), 1);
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

// A keyboard that keeps sending system-exclusive messages, or sends broken ones, is told about once per
// input and kind, on the main thread; its callback only raises a flag (it may run on a real-time thread).
TEST_F(CHostMidiSystemTest, MessagesLongOrBrokenShowTheirBoxOncePerInputAndKind)
{
    midi.SetNames({"Keys", "Pads"});
    Configure(CHostConfiguration::kMidiInputsKey, "Keys;Pads");
    Midi().Start();
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->CreatePluginProxy();
    const std::vector<unsigned char> sysEx = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    const std::vector<unsigned char> broken = {0x90, 60};
    const std::vector<unsigned char> note = {0x90, 60, 100};
    const std::string longText = "Long midi messages (SysEx) not yet supported";
    const std::string errorText = "Error in normal midi message";
    const auto texts = [&]
    {
        std::vector<std::string> shown;
        for (const solotest::Box& box : sink.boxes)
            shown.push_back(box.text + " / " + box.caption);
        return shown;
    };

    long allocations = 0;
    std::thread input(
        [&]
        {
            testsupport::AllocationCounter counter;
            for (std::uint32_t second = 0; second < 5; ++second)
                midi.Send("Keys", sysEx, 1000 * second);
            midi.Send("Keys", note, 5000);
            allocations = counter.GetCount();
        });
    input.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(sink.boxes.empty()); // nothing on the input's thread
    EXPECT_EQ(PostedCount(), 0);
    EXPECT_EQ(proxy->PendingMidiData(),
              std::vector<std::uint32_t>{0x643C90}); // the engine gets the note only

    Midi().ShowDeviceReports();
    EXPECT_EQ(texts(), std::vector<std::string>{longText + " / Unsupported"});
    midi.Send("Keys", sysEx, 6000); // the same input again: no second box
    Midi().ShowDeviceReports();
    EXPECT_EQ(sink.boxes.size(), 1u);

    // A broken message and lost messages are the other kind: one box for both.
    midi.Send("Keys", broken, 7000);
    midi.SendLoss("Keys", 7001);
    midi.Send("Keys", broken, 7002);
    Midi().ShowDeviceReports();
    Midi().ShowDeviceReports();
    ASSERT_EQ(sink.boxes.size(), 2u);
    EXPECT_EQ(texts()[1], errorText + " / Midi device error");

    // Another input has boxes of its own.
    midi.Send("Pads", sysEx, 8000);
    midi.SendLoss("Pads", 8001);
    Midi().ShowDeviceReports();
    EXPECT_EQ(texts(),
              (std::vector<std::string>{longText + " / Unsupported", errorText + " / Midi device error",
                                        longText + " / Unsupported", errorText + " / Midi device error"}));
    EXPECT_EQ(proxy->PendingMidiData().size(), 1u);
}
