// MIDI input through JACK against a server of the test's own, with jack_midiseq (an example client of the
// JACK server package) playing note 69 in a loop, and a sender of the tests for long and broken messages.

#include "platform/midi/MidiInFunctions.h"
#include "support/ChildProcess.h"
#include "support/JackMidiSender.h"
#include "support/JackServer.h"
#include "support/SineAsioHost.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

constexpr int kRateHz = 44100;
constexpr int kPeriodFrames = 256;
// The loop and the note lie on period boundaries (86 and 43 periods, about 499 and 250 ms), so that the
// time stamps, taken when JACK delivers a period, keep the spacing the sequencer plays.
constexpr int kLoopFrames = 86 * kPeriodFrames;
constexpr int kNoteFrames = 43 * kPeriodFrames;

constexpr std::uint32_t kNoteOn = 0x404590;  // 90 45 40
constexpr std::uint32_t kNoteOff = 0x404580; // 80 45 40

// Filled on JACK's process thread: a fixed array and an atomic count, nothing allocated.
struct Received
{
    std::array<std::uint32_t, 64> data{};
    std::array<std::uint32_t, 64> timeMs{};
    std::atomic<int> count{0};

    static void Proc(void* instance, MidiInMessage message, std::uint32_t packed, std::uint32_t timeMs)
    {
        auto* self = static_cast<Received*>(instance);
        const int n = self->count.load(std::memory_order_relaxed);
        if (message != MidiInMessage::Data || n >= 64)
            return;
        self->data[static_cast<size_t>(n)] = packed;
        self->timeMs[static_cast<size_t>(n)] = timeMs;
        self->count.store(n + 1, std::memory_order_release);
    }
};

// Every message with its kind, filled on JACK's process thread as Received is.
struct ReceivedKinds
{
    std::array<MidiInMessage, 16> kinds{};
    std::array<std::uint32_t, 16> param1{};
    std::atomic<int> count{0};

    static void Proc(void* instance, MidiInMessage message, std::uint32_t param1, std::uint32_t /*timeMs*/)
    {
        auto* self = static_cast<ReceivedKinds*>(instance);
        const int n = self->count.load(std::memory_order_relaxed);
        if (n >= 16)
            return;
        self->kinds[static_cast<size_t>(n)] = message;
        self->param1[static_cast<size_t>(n)] = param1;
        self->count.store(n + 1, std::memory_order_release);
    }
};

int FindInput(const std::string& name)
{
    for (int id = 0; id < MidiInGetNumDevs(); ++id)
    {
        std::string candidate;
        if (MidiInGetDevName(id, candidate) && candidate == name)
            return id;
    }
    return -1;
}

// The notes an input received from the sequencer: note on and note off alternate, each a note length after
// the other, at least atLeast of them.
void ExpectTheSequencersNotesAndSpacing(const Received& received, int atLeast)
{
    const int n = received.count.load(std::memory_order_acquire);
    ASSERT_GE(n, atLeast);
    std::vector<double> spacingsMs;
    int missing = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::uint32_t data = received.data[static_cast<size_t>(i)];
        ASSERT_TRUE(data == kNoteOn || data == kNoteOff) << std::hex << data;
        if (i == 0)
            continue;
        // A client that a busy machine wakes too late loses that cycle's events in JACK: once, a note may be
        // missing.
        if ((data == kNoteOn) == (received.data[static_cast<size_t>(i - 1)] == kNoteOn))
        {
            ++missing;
            continue;
        }
        spacingsMs.push_back(double(received.timeMs[static_cast<size_t>(i)]) -
                             double(received.timeMs[static_cast<size_t>(i - 1)]));
    }
    // The time stamps follow the server's frame clock and keep the sequencer's spacing to the millisecond.
    // A dummy server on a busy machine (no real-time scheduling) skips cycles to catch up with the wall
    // clock: its clock then moves on by whole periods that the sequencer never counted. Such a spacing is
    // longer by whole periods, never by a fraction of one (as stamps taken from the wall clock would be).
    const double expectedMs = 1000.0 * kNoteFrames / kRateHz;
    const double periodMs = 1000.0 * kPeriodFrames / kRateHz;
    for (double spacingMs : spacingsMs)
    {
        const double skippedPeriods = std::round((spacingMs - expectedMs) / periodMs);
        EXPECT_GE(skippedPeriods, 0.0) << spacingMs;
        EXPECT_NEAR(spacingMs - skippedPeriods * periodMs, expectedMs, 1.5) << spacingMs;
    }
    EXPECT_LE(missing, 1);
}

} // namespace

TEST(JackMidi, ReceivesTheSequencersNotesOnlyWhileStarted)
{
    JackServer server(kRateHz, kPeriodFrames);
    ASSERT_TRUE(server.Ready()) << server.Error();
    ChildProcess sequencer(
        {"jack_midiseq", "Sequencer", std::to_string(kLoopFrames), "0", "69", std::to_string(kNoteFrames)});
    ASSERT_TRUE(sequencer.Started());
    ASSERT_TRUE(WaitForJackPort("Sequencer:out", 5.0)) << JackPortList(".*");

    const int id = FindInput("JACK: Sequencer:out");
    ASSERT_GE(id, 0) << "inputs: " << MidiInGetNumDevs();
    Received received;
    MidiInHandle handle = nullptr;
    ASSERT_EQ(MidiInOpen(&handle, id, &Received::Proc, &received), kMidiInOk);
    const std::string ourPorts = JackPortList("^VirmolSolo");
    EXPECT_NE(ourPorts, "");

    ASSERT_EQ(MidiInStart(handle), kMidiInOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
    ASSERT_EQ(MidiInStop(handle), kMidiInOk);
    const int n = received.count.load(std::memory_order_acquire);
    ASSERT_NO_FATAL_FAILURE(ExpectTheSequencersNotesAndSpacing(received, 5));

    // Stopped: nothing more arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(received.count.load(), n);

    // Closed: our port is gone.
    ASSERT_EQ(MidiInClose(handle), kMidiInOk);
    EXPECT_EQ(JackPortList("^VirmolSolo"), "");
    EXPECT_EQ(received.count.load(), n);
    MidiInReleaseSystems();
}

// The MIDI inputs and the audio driver are one JACK client, "VirmolSolo", whichever of them opens first, and
// an input plays beside the driver's ports.
TEST(JackMidi, TheAudioPortsAndTheInputsAreOneClientWhicheverOpensFirst)
{
    JackServer server(kRateHz, kPeriodFrames);
    ASSERT_TRUE(server.Ready()) << server.Error();
    ChildProcess sequencer(
        {"jack_midiseq", "Sequencer", std::to_string(kLoopFrames), "0", "69", std::to_string(kNoteFrames)});
    ASSERT_TRUE(WaitForJackPort("Sequencer:out", 5.0)) << JackPortList(".*");
    for (const bool midiFirst : {true, false})
    {
        SCOPED_TRACE(midiFirst ? "MIDI input first" : "audio driver first");
        SineAsioHost host(440.0, 0.5f);
        if (!midiFirst)
        {
            ASSERT_TRUE(host.Start("JACK")) << host.Error();
        }
        Received received;
        MidiInHandle handle = nullptr;
        ASSERT_EQ(MidiInOpen(&handle, FindInput("JACK: Sequencer:out"), &Received::Proc, &received),
                  kMidiInOk);
        if (midiFirst)
        {
            ASSERT_TRUE(host.Start("JACK")) << host.Error();
        }
        const std::string ours = JackPortList("^VirmolSolo");
        EXPECT_NE(ours.find("VirmolSolo:outport 0\n"), std::string::npos) << ours;
        EXPECT_NE(ours.find("VirmolSolo:outport 1\n"), std::string::npos) << ours;
        EXPECT_NE(ours.find("VirmolSolo:midi in 1\n"), std::string::npos) << ours;
        EXPECT_EQ(ours.find("VirmolSolo-"), std::string::npos) << ours;

        ASSERT_EQ(MidiInStart(handle), kMidiInOk);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (received.count.load() < 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_GE(received.count.load(), 2);
        EXPECT_GT(host.Blocks(), 0);
        MidiInClose(handle);
        host.Stop();
        MidiInReleaseSystems();
    }
}

// A system-exclusive message and a broken one between two notes, all in one period: each reaches the host
// once, in order, by its kind; the notes around them are not lost.
TEST(JackMidi, LongAndBrokenMessagesReachTheHostByTheirKind)
{
    JackServer server(kRateHz, kPeriodFrames);
    ASSERT_TRUE(server.Ready()) << server.Error();
    JackMidiSender sender({{0x90, 60, 100}, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, {0x90, 61}, {0x80, 60, 0}});
    ASSERT_TRUE(sender.Ok()) << sender.Error();
    const int id = FindInput(std::string("JACK: ") + JackMidiSender::kPortName);
    ASSERT_GE(id, 0);
    ReceivedKinds received;
    MidiInHandle handle = nullptr;
    ASSERT_EQ(MidiInOpen(&handle, id, &ReceivedKinds::Proc, &received), kMidiInOk);
    ASSERT_EQ(MidiInStart(handle), kMidiInOk);

    sender.Release();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.count.load(std::memory_order_acquire) < 4 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // nothing more follows
    ASSERT_EQ(MidiInStop(handle), kMidiInOk);
    ASSERT_EQ(MidiInClose(handle), kMidiInOk);

    ASSERT_EQ(received.count.load(), 4);
    const std::pair<MidiInMessage, std::uint32_t> expected[] = {{MidiInMessage::Data, 0x643C90},
                                                                {MidiInMessage::LongData, 6},
                                                                {MidiInMessage::Error, 2},
                                                                {MidiInMessage::Data, 0x003C80}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(received.kinds[i], expected[i].first) << i;
        EXPECT_EQ(received.param1[i], expected[i].second) << i;
    }
    // The client the listing kept goes with this server: the next server's start opens a client here.
    MidiInReleaseSystems();
}

// An input started while the server is held up (a loaded machine): the server then runs periods well behind
// its clock's estimate of the moment. The first message keeps its spacing to the next all the same: the input
// counts from the first period it runs, not from the estimate.
TEST(JackMidi, AnInputStartedWhileTheServerIsHeldUpKeepsTheSpacingOfItsFirstMessage)
{
    JackServer server(kRateHz, kPeriodFrames);
    ASSERT_TRUE(server.Ready()) << server.Error();
    ChildProcess sequencer(
        {"jack_midiseq", "Sequencer", std::to_string(kLoopFrames), "0", "69", std::to_string(kNoteFrames)});
    ASSERT_TRUE(WaitForJackPort("Sequencer:out", 5.0)) << JackPortList(".*");
    Received received;
    MidiInHandle handle = nullptr;
    ASSERT_EQ(MidiInOpen(&handle, FindInput("JACK: Sequencer:out"), &Received::Proc, &received), kMidiInOk);

    std::thread stall([&server] { server.Stall(0.4); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int started = MidiInStart(handle);
    stall.join();
    ASSERT_EQ(started, kMidiInOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_EQ(MidiInStop(handle), kMidiInOk);
    ASSERT_NO_FATAL_FAILURE(ExpectTheSequencersNotesAndSpacing(received, 3));
    ASSERT_EQ(MidiInClose(handle), kMidiInOk);
    MidiInReleaseSystems();
}
