#include "platform/audio/CPeriodDriver.h"
#include "platform/audio/CAsioDriverList.h"
#include "platform/audio/CNullDriver.h"
#include "platform/audio/CWavTap.h"
#include "support/AllocationCounter.h"
#include "support/AudioAnalysis.h"
#include "support/SineAsioHost.h"
#include "support/SysCallCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace asio;

namespace
{

constexpr int kBlock = 8;

// A device whose periods the test runs by hand (RunPeriod on the test's thread).
class ManualDriver : public CPeriodDriver
{
public:
    ManualDriver() : CPeriodDriver("Manual") {}
    ASIOBool init(void*) override
    {
        SetDeviceFormat(48000.0, kBlock);
        return ASIOTrue;
    }

protected:
    bool StartDevice() override { return true; }
    void StopDevice() override {}
    bool SupportsRate(double rateHz) const override { return rateHz == 48000.0 || rateHz == 44100.0; }
    bool ReopenAtRate(double rateHz) override
    {
        SetDeviceFormat(rateHz, kBlock);
        return true;
    }
};

// The host's side, run inline: remembers which half it was told to fill.
struct RecordingHost
{
    static inline std::vector<long> switches;
    static inline bool takesTimeInfo = true;
    static void Switch(long half, ASIOBool) { switches.push_back(half); }
    static ASIOTime* SwitchTimeInfo(ASIOTime* time, long half, ASIOBool)
    {
        switches.push_back(half);
        return time;
    }
    static long Message(long selector, long, void*, double*)
    {
        return selector == kAsioSupportsTimeInfo && takesTimeInfo ? 1 : 0;
    }
};

class PeriodDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingHost::switches.clear();
        ASSERT_TRUE(m_driver.init(nullptr));
        m_callbacks.bufferSwitch = &RecordingHost::Switch;
        m_callbacks.bufferSwitchTimeInfo = &RecordingHost::SwitchTimeInfo;
        m_callbacks.asioMessage = &RecordingHost::Message;
        for (long c = 0; c < 2; ++c)
            m_infos[c].channelNum = c;
        ASSERT_EQ(m_driver.createBuffers(m_infos, 2, kBlock, &m_callbacks), ASE_OK);
        ASSERT_EQ(m_driver.start(), ASE_OK);
    }

    // Host fills half h of both channels with value (channel 1 with -value).
    void Fill(long half, std::int32_t value)
    {
        for (long c = 0; c < 2; ++c)
        {
            auto* samples = static_cast<std::int32_t*>(m_infos[c].buffers[half]);
            for (int i = 0; i < kBlock; ++i)
                samples[i] = c == 0 ? value : -value;
        }
    }

    // One device period of `frames` frames into a device buffer with guard words after it.
    std::vector<std::int32_t> Period(int frames = kBlock)
    {
        m_device.assign(2 * 64, 0x5A5A5A5A);
        std::int32_t* const outputs[2] = {m_device.data(), m_device.data() + 64};
        m_driver.RunPeriod(outputs, frames);
        return {m_device[0], m_device[64]};
    }

    ManualDriver m_driver;
    ASIOCallbacks m_callbacks;
    ASIOBufferInfo m_infos[2];
    std::vector<std::int32_t> m_device;
};

} // namespace

TEST_F(PeriodDriverTest, PlaysTheHalfMarkedReadyOnePeriodLater)
{
    // First period: nothing handed over yet; silence that is no underrun, and the host is asked for half 0.
    EXPECT_EQ(Period(), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(RecordingHost::switches, (std::vector<long>{0}));
    EXPECT_EQ(m_driver.Underruns(), 0);

    Fill(0, 100);
    ASSERT_EQ(m_driver.outputReady(), ASE_OK);
    EXPECT_EQ(Period(), (std::vector<std::int32_t>{100, -100}));
    EXPECT_EQ(m_device[kBlock - 1], 100);
    EXPECT_EQ(m_device[kBlock], 0x5A5A5A5A) << "wrote past the period";

    Fill(1, 200);
    m_driver.outputReady();
    EXPECT_EQ(Period(), (std::vector<std::int32_t>{200, -200}));
    EXPECT_EQ(RecordingHost::switches, (std::vector<long>{0, 1, 0}));

    // The host misses a period: silence, counted, and the same half is asked for again. Its late
    // outputReady then releases the half it really filled, never the other one (which holds what it wrote
    // two periods ago).
    EXPECT_EQ(Period(), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(m_driver.Underruns(), 1);
    EXPECT_EQ(RecordingHost::switches, (std::vector<long>{0, 1, 0, 0}));
    Fill(0, 300);
    m_driver.outputReady();
    EXPECT_EQ(Period(), (std::vector<std::int32_t>{300, -300}));
    EXPECT_EQ(m_driver.Underruns(), 1);
    EXPECT_EQ(RecordingHost::switches.back(), 1);

    ASIOSamples position = 0;
    ASIOTimeStamp stamp = 0;
    ASSERT_EQ(m_driver.getSamplePosition(&position, &stamp), ASE_OK);
    EXPECT_EQ(position, 5 * kBlock);
}

TEST_F(PeriodDriverTest, APeriodOfAnotherSizeIsSilentAndStaysInside)
{
    Period();
    Fill(0, 100);
    m_driver.outputReady();
    // Larger and smaller periods than the halves: silence over exactly those frames, no host call.
    for (int frames : {kBlock * 2, kBlock / 2})
    {
        Period(frames);
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(m_device[static_cast<size_t>(i)], 0);
        EXPECT_EQ(m_device[static_cast<size_t>(frames)], 0x5A5A5A5A);
    }
    EXPECT_EQ(RecordingHost::switches.size(), 1u);
}

TEST_F(PeriodDriverTest, NoPeriodReachesTheHostAfterStopOrDispose)
{
    Period();
    ASSERT_EQ(m_driver.stop(), ASE_OK);
    EXPECT_EQ(Period(), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(RecordingHost::switches.size(), 1u);
    ASSERT_EQ(m_driver.disposeBuffers(), ASE_OK);
    EXPECT_EQ(m_driver.start(), ASE_InvalidMode);
    Period();
    EXPECT_EQ(RecordingHost::switches.size(), 1u);
}

// What the device's callback thread does per period: no allocation, no file write, no lock.
TEST_F(PeriodDriverTest, APeriodAllocatesWritesAndLocksNothing)
{
    RecordingHost::switches.reserve(256);
    m_device.reserve(128);
    Period();
    // The Null driver also hands each period to its WAV tap on the same thread.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("virmol-tap-" + std::to_string(::getpid()) + ".wav"))
            .string();
    CWavTap tap;
    ASSERT_TRUE(tap.Open(path, 48000, kBlock));
    testsupport::AllocationCounter allocations;
    testsupport::SysCallCounter sysCalls;
    for (int i = 0; i < 100; ++i)
    {
        Fill(i % 2 == 0 ? 1 : 0, i);
        m_driver.outputReady();
        std::int32_t* const outputs[2] = {m_device.data(), m_device.data() + 64};
        m_driver.RunPeriod(outputs, kBlock);
        tap.Feed(outputs, kBlock);
    }
    EXPECT_EQ(allocations.GetCount(), 0);
    EXPECT_EQ(sysCalls.GetWrites(), 0);
    EXPECT_EQ(sysCalls.GetLocks(), 0);
    EXPECT_EQ(m_driver.Underruns(), 0);
    tap.Close();
    std::remove(path.c_str());
}

TEST_F(PeriodDriverTest, RefusesWhatItCannotDo)
{
    ASIOBufferInfo wrong;
    wrong.channelNum = 0;
    m_driver.stop();
    m_driver.disposeBuffers();
    EXPECT_EQ(m_driver.createBuffers(&wrong, 1, kBlock * 2, &m_callbacks), ASE_InvalidMode);
    wrong.isInput = ASIOTrue;
    EXPECT_EQ(m_driver.createBuffers(&wrong, 1, kBlock, &m_callbacks), ASE_InvalidParameter);
    wrong.isInput = ASIOFalse;
    wrong.channelNum = 2;
    EXPECT_EQ(m_driver.createBuffers(&wrong, 1, kBlock, &m_callbacks), ASE_InvalidParameter);
    EXPECT_EQ(m_driver.canSampleRate(96000.0), ASE_NoClock);
    EXPECT_EQ(m_driver.setSampleRate(96000.0), ASE_NoClock);
    EXPECT_EQ(m_driver.setSampleRate(44100.0), ASE_OK);

    ASIOChannelInfo channel;
    channel.channel = 1;
    ASSERT_EQ(m_driver.getChannelInfo(&channel), ASE_OK);
    EXPECT_EQ(channel.type, ASIOSTInt32LSB);
    EXPECT_STREQ(channel.name, "outport 1");
    channel.isInput = ASIOTrue;
    EXPECT_EQ(m_driver.getChannelInfo(&channel), ASE_InvalidParameter);
}

// The Null driver keeps real time without a device: a host loop through the ASIO* functions gets its
// blocks at 44100 Hz in 256-frame periods and keeps up with them.
TEST(CNullDriver, KeepsPeriodDeadlinesForAHost)
{
    SineAsioHost host(440.0, 0.5f);
    ASSERT_TRUE(host.Start("Null")) << host.Error();
    EXPECT_EQ(host.RateHz(), 44100.0);
    EXPECT_EQ(host.BlockFrames(), 256);
    const auto begin = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long blocks = host.Blocks();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    host.Stop();
    const double expected = seconds * 44100.0 / 256.0;
    EXPECT_GT(blocks, expected * 0.8);
    EXPECT_LT(blocks, expected * 1.2 + 2);
    EXPECT_TRUE(host.Messages().empty());
}

// Given a path, the Null driver writes what it plays into a 16-bit stereo WAV file: the host's sine, from
// start to stop, with a header that says so.
TEST(CNullDriver, WritesWhatItPlaysIntoAWavFile)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("virmol-null-" + std::to_string(::getpid()) + ".wav"))
            .string();
    CAsioDriverList::AddRowForTests({"Null to file", [path] { return std::make_unique<CNullDriver>(path); }});
    long blocks = 0;
    {
        SineAsioHost host(441.0, 0.5f);
        ASSERT_TRUE(host.Start("Null to file")) << host.Error();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        host.Stop();
        blocks = host.Blocks();
    }
    CAsioDriverList::ClearRowsForTests();

    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ASSERT_GE(bytes.size(), 44u);
    auto u32 = [&](size_t at)
    {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
               std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(bytes[22], 2);  // channels
    EXPECT_EQ(bytes[34], 16); // bits
    const std::uint32_t dataBytes = u32(40);
    ASSERT_EQ(dataBytes, bytes.size() - 44);
    const size_t frames = dataBytes / 4;
    EXPECT_EQ(frames % 256, 0u);
    std::vector<float> left;
    for (size_t i = 0; i < frames; ++i)
        left.push_back(static_cast<std::int16_t>(bytes[44 + 4 * i] | bytes[45 + 4 * i] << 8) / 32768.0f);
    // A loaded machine can make the host late: the driver then plays a silent period (an underrun) and asks
    // for the same half again, into which the late host may render the next block before the first was
    // played. So the file holds the host's blocks in order with silent periods between them, and misses at
    // most one block per such period (and the last one, which may not have been played yet).
    std::vector<float> sound;
    size_t soundPeriods = 0;
    size_t silentBefore = 0; // silent periods before the last sound (a late first block included)
    size_t silentRun = 0;
    for (size_t period = 0; period < frames / 256; ++period)
    {
        const std::vector<float> samples = audiotest::Slice(left, period * 256, period * 256 + 256);
        if (audiotest::PeakAbs(samples) == 0.0f)
        {
            ++silentRun;
            continue;
        }
        silentBefore += silentRun;
        silentRun = 0;
        sound.insert(sound.end(), samples.begin(), samples.end());
        ++soundPeriods;
    }
    EXPECT_LE(soundPeriods, static_cast<size_t>(blocks));
    EXPECT_GE(soundPeriods + 1 + silentBefore, static_cast<size_t>(blocks));
    EXPECT_NEAR(audiotest::PeakAbs(sound), 0.5, 0.005);
    EXPECT_NEAR(audiotest::ZeroCrossingFrequency(sound, 44100.0), 441.0, 441.0 * 0.02);
}

// The Null driver's panel shows its fixed rate and period and where it plays; nothing is offered to change.
TEST(CNullDriver, ItsPanelShowsTheFixedFormatAndWhereItPlays)
{
    const std::pair<std::string, std::string> cases[] = {{"", "none (plays into nothing)"},
                                                         {"/tmp/take.wav", "WAV file /tmp/take.wav"}};
    for (const auto& [path, output] : cases)
    {
        CNullDriver driver(path);
        ASSERT_TRUE(driver.init(nullptr));
        std::vector<std::pair<std::string, std::string>> lines;
        for (const DriverPanelLine& line : driver.GetPanel())
        {
            EXPECT_TRUE(line.choices.empty()) << line.label;
            lines.emplace_back(line.label, line.value);
        }
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Sample rate", "44100 Hz"}, {"Period", "256 frames"}, {"Output", output}};
        EXPECT_EQ(lines, expected);
    }
}
