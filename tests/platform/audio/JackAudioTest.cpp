// The audio driver layer against a real JACK server that each test starts (dummy back end, no real-time
// scheduling) and stops by its process id. A server that cannot start fails the test.

#include "platform/audio/AsioFunctions.h"
#include "platform/audio/CPeriodDriver.h"
#include "platform/midi/MidiInFunctions.h"
#include "support/AudioAnalysis.h"
#include "support/ChildProcess.h"
#include "support/JackCapture.h"
#include "support/JackServer.h"
#include "support/SineAsioHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace
{

constexpr int kPeriodFrames = 256;
constexpr float kAmplitude = 0.5f;

CPeriodDriver* CurrentPeriodDriver()
{
    return dynamic_cast<CPeriodDriver*>(CAsioDrivers::ProcessWide()->CurrentDriver());
}

bool WaitUntil(const std::function<bool()>& condition, double limitSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// What one captured window of the 440 Hz sine shows, after the first 50 ms.
struct WindowReport
{
    double freqHz = 0.0;
    double peak = 0.0;
    double rmsPeak = 0.0; // RMS x sqrt(2): the amplitude a clean sine has
    long firstGapFrame = -1;
    std::int64_t underruns = 0;

    bool Passed() const
    {
        return std::abs(freqHz - 440.0) <= 440.0 * 0.005 &&
               std::abs(peak - kAmplitude) <= kAmplitude * 0.01 &&
               std::abs(rmsPeak - kAmplitude) <= kAmplitude * 0.01 && firstGapFrame < 0 && underruns <= 2;
    }
    std::string Describe() const
    {
        return "frequency " + std::to_string(freqHz) + " Hz, peak " + std::to_string(peak) +
               ", RMS amplitude " + std::to_string(rmsPeak) + ", first gap at frame " +
               std::to_string(firstGapFrame) + ", underruns " + std::to_string(underruns);
    }
};

WindowReport Measure(const std::vector<float>& recorded, int rateHz, std::int64_t underruns)
{
    WindowReport report;
    const size_t settled = static_cast<size_t>(rateHz / 20);
    const std::vector<float> tail = audiotest::Slice(recorded, settled, recorded.size());
    report.freqHz = audiotest::ZeroCrossingFrequency(tail, rateHz);
    report.peak = audiotest::PeakAbs(tail);
    report.rmsPeak = audiotest::Rms(tail) * std::sqrt(2.0);
    report.underruns = underruns;
    // A 440 Hz period is shorter than a JACK period: every period of sound reaches near full amplitude.
    for (size_t begin = settled; begin + kPeriodFrames <= recorded.size() && report.firstGapFrame < 0;
         begin += kPeriodFrames)
        if (audiotest::PeakAbs(audiotest::Slice(recorded, begin, begin + kPeriodFrames)) < 0.9 * kAmplitude)
            report.firstGapFrame = static_cast<long>(begin);
    return report;
}

class JackAudio : public ::testing::TestWithParam<int>
{
};

} // namespace

// A host loop writes a 440 Hz sine as 32-bit integers; a capture of "VirmolSolo:outport 0" hears it at the
// server's rate, unbroken after the first 50 ms, at full amplitude.
TEST_P(JackAudio, PlaysTheHostsSineThroughTheServer)
{
    const int rateHz = GetParam();
    JackServer server(rateHz, kPeriodFrames);
    ASSERT_TRUE(server.Ready()) << server.Error();

    SineAsioHost host(440.0, kAmplitude);
    ASSERT_TRUE(host.Start("JACK")) << host.Error();
    EXPECT_EQ(host.RateHz(), rateHz);
    EXPECT_EQ(host.BlockFrames(), kPeriodFrames);
    EXPECT_STREQ(host.Info().name, "JACK");
    EXPECT_EQ(JackPortList("^VirmolSolo:"), "VirmolSolo:outport 0\nVirmolSolo:outport 1\n");

    // A dummy server without real-time scheduling on a busy machine now and then skips a client it woke
    // late (its ports then repeat their last period) whatever the driver does. So up to three windows of
    // 2 s are measured; one that meets every bound passes. A fault of the driver fails all three.
    std::string failures;
    bool passed = false;
    for (int window = 0; window < 3 && !passed; ++window)
    {
        const std::int64_t underrunsBefore = CurrentPeriodDriver()->Underruns();
        JackCapture capture("VirmolSolo:outport 0", 2 * rateHz);
        ASSERT_TRUE(capture.Ok()) << capture.Error();
        const std::vector<float> recorded = capture.Wait(8.0);
        ASSERT_EQ(recorded.size(), static_cast<size_t>(2 * rateHz));
        const WindowReport report =
            Measure(recorded, rateHz, CurrentPeriodDriver()->Underruns() - underrunsBefore);
        passed = report.Passed();
        failures += report.Describe() + "\n";
    }
    host.Stop();
    EXPECT_TRUE(passed) << failures;
    EXPECT_TRUE(host.Messages().empty());

    // Stopped: no buffer switch reaches the host any more.
    const long blocks = host.Blocks();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(host.Blocks(), blocks);
}

INSTANTIATE_TEST_SUITE_P(Rates, JackAudio, ::testing::Values(44100, 48000));

// The server goes away while the driver runs: the host hears a reset request, stopping returns at once and
// the driver's client is gone with the server; nothing crashes or hangs.
TEST(JackAudioServer, AServerThatStopsIsReportedAndTheDriverStopsCleanly)
{
    auto server = std::make_unique<JackServer>(44100, kPeriodFrames);
    ASSERT_TRUE(server->Ready()) << server->Error();
    SineAsioHost host(440.0, kAmplitude);
    ASSERT_TRUE(host.Start("JACK")) << host.Error();
    ASSERT_TRUE(WaitUntil([&] { return host.Blocks() > 20; }, 5.0));

    server->Kill();
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            const std::vector<long> messages = host.Messages();
            return std::find(messages.begin(), messages.end(), asio::kAsioResetRequest) != messages.end();
        },
        5.0));
    EXPECT_TRUE(CurrentPeriodDriver()->DeviceLost());
    const auto begin = std::chrono::steady_clock::now();
    host.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    const long blocks = host.Blocks();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(host.Blocks(), blocks);
}

// The server goes away and a server of the same name starts again while another holder (a MIDI input) still
// keeps the program's client: the client of the old server is closed before anything opens a new one (libjack
// would free it behind its holders' back), the driver plays through the new server, and the input answers as
// gone and closes without a JACK call.
TEST(JackAudioServer, AServerThatComesBackIsPlayedThroughAgain)
{
    JackServer server(44100, kPeriodFrames);
    ASSERT_TRUE(server.Ready()) << server.Error();
    ChildProcess sequencer({"jack_midiseq", "Sequencer", "44100", "0", "60", "100"});
    ASSERT_TRUE(WaitForJackPort("Sequencer:out", 5.0)) << JackPortList(".*");
    int id = -1;
    for (int i = 0; i < MidiInGetNumDevs(); ++i)
        if (std::string name; MidiInGetDevName(i, name) && name == "JACK: Sequencer:out")
            id = i;
    MidiInHandle input = nullptr;
    ASSERT_EQ(MidiInOpen(
                  &input, id, [](void*, MidiInMessage, std::uint32_t, std::uint32_t) {}, nullptr),
              kMidiInOk);
    SineAsioHost host(440.0, kAmplitude);
    ASSERT_TRUE(host.Start("JACK")) << host.Error();

    server.Kill();
    sequencer.Stop();
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            const std::vector<long> messages = host.Messages();
            return std::find(messages.begin(), messages.end(), asio::kAsioResetRequest) != messages.end();
        },
        5.0));
    host.Stop();
    EXPECT_TRUE(MidiInIsGone(input));
    ASSERT_TRUE(server.Restart()) << server.Error();

    ASSERT_TRUE(host.Start("JACK")) << host.Error();
    EXPECT_EQ(JackPortList("^VirmolSolo:outport"), "VirmolSolo:outport 0\nVirmolSolo:outport 1\n");
    JackCapture capture("VirmolSolo:outport 0", 44100 / 2);
    ASSERT_TRUE(capture.Ok()) << capture.Error();
    const std::vector<float> recorded = capture.Wait(5.0);
    EXPECT_NEAR(audiotest::PeakAbs(recorded), kAmplitude, 0.01f);
    EXPECT_EQ(MidiInClose(input), kMidiInOk);
    host.Stop();
    MidiInReleaseSystems();
}

// A server that stalls for longer than a device may stay silent holds its clients and resumes them: the
// driver does not take it for lost (a reset would reopen the client and lose the user's connections) and
// plays on.
TEST(JackAudioServer, AServerThatStallsForASecondIsNoLostDevice)
{
    JackServer server(44100, kPeriodFrames);
    ASSERT_TRUE(server.Ready()) << server.Error();
    SineAsioHost host(440.0, kAmplitude);
    ASSERT_TRUE(host.Start("JACK")) << host.Error();
    ASSERT_TRUE(WaitUntil([&] { return host.Blocks() > 20; }, 5.0));
    server.Stall(1.5);
    const long blocks = host.Blocks();
    EXPECT_TRUE(WaitUntil([&] { return host.Blocks() > blocks + 20; }, 5.0));
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_FALSE(CurrentPeriodDriver()->DeviceLost());
    host.Stop();
}

// The server's period changes while the driver runs (jack_bufsize, from the server package): the driver
// plays silence rather than read or write past its halves, and asks the host to build its buffers again.
TEST(JackAudioServer, APeriodSizeChangeIsSilenceAndAResetRequest)
{
    JackServer server(44100, kPeriodFrames);
    ASSERT_TRUE(server.Ready()) << server.Error();
    SineAsioHost host(440.0, kAmplitude);
    ASSERT_TRUE(host.Start("JACK")) << host.Error();
    ASSERT_TRUE(WaitUntil([&] { return host.Blocks() > 20; }, 5.0));

    ChildProcess resize({"jack_bufsize", std::to_string(2 * kPeriodFrames)});
    ASSERT_TRUE(resize.Started());
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            const std::vector<long> messages = host.Messages();
            return std::find(messages.begin(), messages.end(), asio::kAsioResetRequest) != messages.end();
        },
        5.0));
    const long blocks = host.Blocks();
    JackCapture capture("VirmolSolo:outport 0", 4 * kPeriodFrames);
    ASSERT_TRUE(capture.Ok()) << capture.Error();
    const std::vector<float> recorded = capture.Wait(5.0);
    ASSERT_EQ(recorded.size(), static_cast<size_t>(4 * kPeriodFrames));
    EXPECT_EQ(audiotest::PeakAbs(recorded), 0.0);
    EXPECT_EQ(host.Blocks(), blocks) << "the host was asked for halves of the old size";
    host.Stop();
}
