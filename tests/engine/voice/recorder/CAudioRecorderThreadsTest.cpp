// Recordings started and stopped on one thread while another renders, as a GUI and a host's audio thread
// do. Meant for the ThreadSanitizer build as well, which reports any race between the block, the GUI's
// start and stop and the writer thread.

#include "engine/voice/recorder/CAudioRecorder.h"

#include "RecorderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using recordertest::RecordingRig;

namespace
{
class AudioThread
{
public:
    explicit AudioThread(CPlugIn& plugin) : m_plugin(plugin)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~AudioThread()
    {
        m_stop = true;
        m_thread.join();
    }
    // Waits until the thread has rendered `blocks` more blocks.
    void WaitForBlocks(long blocks) const
    {
        const long target = m_blocks.load() + blocks;
        while (m_blocks.load() < target)
            std::this_thread::yield();
    }

private:
    void Run()
    {
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        recordertest::RecordingRig::ChordEvents(m_plugin, true);
        while (!m_stop)
        {
            m_plugin.processReplacing(nullptr, outputs, 64 + static_cast<int>(m_blocks.load() % 3) * 64);
            ++m_blocks;
            // A host's audio thread waits for its device between blocks (here about ten times faster than
            // real time); one that never let go of the program lock would starve every other thread of it.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    CPlugIn& m_plugin;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_blocks{0};
    std::thread m_thread;
};

// The header is whole and counts what follows it: a whole number of ticks, or the one silent frame of a
// recording that got no tick.
void ExpectCompleteFile(const std::string& path, std::uint32_t rateHz, int tickFrames)
{
    const recordertest::WavFile wav = recordertest::ReadWav(path);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.rateHz, rateHz);
    EXPECT_EQ(wav.fileBytes, 44u + wav.dataBytes);
    const std::uint32_t frames = wav.dataBytes / 4;
    EXPECT_TRUE(frames == 1 || frames % static_cast<std::uint32_t>(tickFrames) == 0) << frames;
}
} // namespace

TEST(CAudioRecorderThreads, StartAndStopWhileTheAudioThreadRenders)
{
    RecordingRig rig;
    ScratchDir dir;
    const std::string path = dir.File("take.wav");
    AudioThread audio(*rig.plugin);
    auto slowest = std::chrono::steady_clock::duration::zero();
    for (int cycle = 0; cycle < 1000; ++cycle)
    {
        ASSERT_TRUE(rig.Recorder().Start(path));
        // Some stops come before the first tick, some after several, a few after a node was handed over.
        if (cycle % 100 == 99)
            audio.WaitForBlocks(120);
        else if (cycle % 2 == 0)
            audio.WaitForBlocks(cycle % 5);
        const auto before = std::chrono::steady_clock::now();
        EXPECT_TRUE(rig.Recorder().Stop()) << rig.Ui().GetLastMessage();
        slowest = std::max(slowest, std::chrono::steady_clock::now() - before);
        if (cycle % 50 == 0 || cycle % 100 == 99)
        {
            ASSERT_TRUE(recordertest::WaitUntilFinished(rig.Recorder()));
            rig.Recorder().Idle();
            ExpectCompleteFile(path, 44100, 44);
        }
    }
    EXPECT_LT(slowest, std::chrono::seconds(1));
    EXPECT_EQ(rig.Ui().GetMessageCount(), 0);
}

TEST(CAudioRecorderThreads, ARateChangeFromTheHostEndsTheRecordingWhileTheAudioThreadRenders)
{
    RecordingRig rig;
    ScratchDir dir;
    AudioThread audio(*rig.plugin);
    const float rates[] = {48000.0f, 44100.0f, 96000.0f};
    float rateHz = 44100.0f;
    for (int i = 0; i < 3; ++i)
    {
        const std::string path = dir.File("take" + std::to_string(i) + ".wav");
        const int tickFrames = rig.TickFrames();
        ASSERT_TRUE(rig.Recorder().Start(path));
        audio.WaitForBlocks(20);
        rig.plugin->setSampleRate(rates[i]);
        ASSERT_TRUE(recordertest::WaitUntilFinished(rig.Recorder()));
        rig.Recorder().Idle();
        EXPECT_FALSE(rig.Recorder().IsRecording());
        ExpectCompleteFile(path, static_cast<std::uint32_t>(rateHz), tickFrames);
        rateHz = rates[i];
    }
    EXPECT_EQ(rig.Ui().GetMessageCount(), 3);
}

// The record button pressed while the writer still holds seconds of audio for a slow disk: Stop returns at
// once (it used to wait for the writer), the editor sees the file being finished, and the timer's Idle
// collects a complete file once the disk has taken it.
TEST(CAudioRecorderThreads, StopReturnsAtOnceAndTheWriterFinishesTheFile)
{
    RecordingRig rig;
    auto pBytes = std::make_shared<Bytes>();
    auto pSink = std::make_unique<recordertest::StalledSink>(pBytes, false);
    recordertest::StalledSink& sink = *pSink;
    rig.Chord(true);
    const std::size_t first = rig.NextTickInHostOutput();
    ASSERT_TRUE(rig.Recorder().vmWavOutputStream::Start(std::move(pSink), false));
    // More than a node: the writer is stuck in its first write.
    rig.RenderUneven(1200 * rig.TickFrames());
    const std::size_t recorded = rig.NextTickInHostOutput() - first;

    // A Stop that waited for the writer would wait for this disk: it comes back after two seconds.
    std::thread disk(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            sink.Open();
        });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(rig.Recorder().Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_FALSE(rig.Recorder().IsRecording());
    EXPECT_TRUE(rig.Recorder().IsFinishing());
    rig.Recorder().Idle(); // nothing to collect yet
    EXPECT_TRUE(rig.Recorder().IsFinishing());

    disk.join();
    ASSERT_TRUE(recordertest::WaitUntilFinished(rig.Recorder()));
    rig.Recorder().Idle();
    EXPECT_FALSE(rig.Recorder().IsFinishing());
    EXPECT_FALSE(rig.Recorder().IsOpen());
    EXPECT_EQ(rig.Ui().GetMessageCount(), 0);
    const recordertest::WavFile wav = recordertest::ParseWav(*pBytes);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.dataBytes / 4, recorded);
    EXPECT_EQ(recordertest::CompareWithHost(wav, rig, first).mismatches, 0u);
}

// A disk that stalls for longer than the recorder's reserve of audio and then fails: the recording ends at
// the overrun, and that is what the user is told (not the write error the stalled writer met later).
TEST(CAudioRecorderThreads, AStallPastTheReserveIsReportedAsTheOverrun)
{
    RecordingRig rig;
    auto pBytes = std::make_shared<Bytes>();
    auto pSink = std::make_unique<recordertest::StalledSink>(pBytes, true);
    recordertest::StalledSink& sink = *pSink;
    rig.Chord(true);
    ASSERT_TRUE(rig.Recorder().vmWavOutputStream::Start(std::move(pSink), false));
    for (int second = 0; second < 12 && rig.Recorder().IsAppending(); ++second)
        rig.RenderUneven(44100);
    EXPECT_FALSE(rig.Recorder().IsAppending()) << "the reserve ran out";
    sink.Open();
    ASSERT_TRUE(recordertest::WaitUntilFinished(rig.Recorder()));
    rig.Recorder().Idle();
    EXPECT_EQ(rig.Ui().GetMessageCount(), 1);
    EXPECT_NE(rig.Ui().GetLastMessage().find("the disk did not keep up"), std::string::npos)
        << rig.Ui().GetLastMessage();
}
