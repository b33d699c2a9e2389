// The audio block loop: host framing against the tick, the scheduler's cadence, the floating-point mode.

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/CValueListener.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/services/vmFloatModeGuard.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/voice/osc/CVco.h"
#include "support/MidiTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
std::unique_ptr<CPlugIn> MakeInstance()
{
    return testsupport::MakePlugIn();
}

// Counts the ticks of list 1 and notes the floating-point mode it ran under.
class TickProbe : public CSchedulable
{
public:
    void Tick(int) override
    {
        ++m_ticks;
        m_modeInTick = _mm_getcsr();
    }
    long m_ticks = 0;
    unsigned m_modeInTick = 0;
};

// Renders one block into buffers primed with NaN, with one guard frame behind the block that must stay NaN.
void RenderBlock(CPlugIn& plugin, int frames, std::vector<float>& left, std::vector<float>& right)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    left.assign(frames + 1, nan);
    right.assign(frames + 1, nan);
    float* outputs[2] = {left.data(), right.data()};
    plugin.processReplacing(nullptr, outputs, frames);
}
} // namespace

TEST(CPlugInBlock, RandomHostBlocksWriteEveryFrameAndTickOncePerTick)
{
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> blockSize(1, 4096);
    for (float rate : {32000.f, 44100.f, 48000.f, 88200.f, 96000.f, 176400.f, 192000.f})
    {
        auto plugin = MakeInstance();
        plugin->setSampleRate(rate);
        std::vector<float> left, right;
        // The first block takes the new rate; the silent tick held from construction keeps the old length, so
        // the scheduler's count and the held frames meet again only after a tick or two. Then frame by frame
        // up to a tick boundary, so that the count below starts on one.
        RenderBlock(*plugin, 4096, left, right);
        TickProbe probe;
        ASSERT_TRUE(plugin->GetScheduler()->AddSchedulable(&probe, kSchedRate1Ms));
        while (probe.m_ticks == 0)
            RenderBlock(*plugin, 1, left, right);
        probe.m_ticks = 0;
        const int tick = plugin->GetSampleRateInfo().GetSamplesPerTick();
        ASSERT_EQ(plugin->GetHeldFrames(), 0) << "the held frames end with the scheduler's tick";
        long totalFrames = 0;
        for (int block = 0; block < 100; ++block)
        {
            const int frames = blockSize(random);
            RenderBlock(*plugin, frames, left, right);
            totalFrames += frames;
            for (int i = 0; i < frames; ++i)
            {
                ASSERT_EQ(left[i], 0.f) << rate << " block " << block << " frame " << i;
                ASSERT_EQ(right[i], 0.f) << rate << " block " << block << " frame " << i;
            }
            ASSERT_TRUE(std::isnan(left[frames]) && std::isnan(right[frames])) << "wrote past the block";
        }
        // Time passes exactly for the frames handed to the host, so a tick of the scheduler runs for every
        // whole tick of frames delivered.
        EXPECT_EQ(probe.m_ticks, totalFrames / tick) << rate;
        EXPECT_EQ(plugin->GetHeldFrames(), (tick - totalFrames % tick) % tick) << rate;
    }
}

TEST(CPlugInBlock, OneFrameBlocksRenderOnlyWhenNothingIsHeld)
{
    auto plugin = MakeInstance();
    const int tick = plugin->GetSampleRateInfo().GetSamplesPerTick();
    ASSERT_EQ(plugin->GetHeldFrames(), tick);
    std::vector<float> left, right;
    for (int frame = 1; frame <= 3 * tick; ++frame)
    {
        RenderBlock(*plugin, 1, left, right);
        EXPECT_EQ(plugin->GetHeldFrames(), (tick - frame % tick) % tick) << frame;
    }
}

TEST(CPlugInBlock, RateWithoutATableTickStillFinishesTheBlock)
{
    // 1000 Hz would give a tick of no frames by the table rule; the block must still end.
    for (float rate : {1000.f, 3999.f, 22050.f, 768000.f})
    {
        auto plugin = MakeInstance();
        plugin->setSampleRate(rate);
        std::vector<float> left, right;
        RenderBlock(*plugin, 4096, left, right);
        EXPECT_EQ(left[4095], 0.f) << rate;
        EXPECT_GT(plugin->GetSampleRateInfo().GetSamplesPerTick(), 0) << rate;
    }
}

TEST(CPlugInBlock, BlockRunsWithDenormalsFlushedAndRestoresTheHostMode)
{
    auto plugin = MakeInstance();
    TickProbe probe;
    ASSERT_TRUE(plugin->GetScheduler()->AddSchedulable(&probe, kSchedRate1Ms));
    const unsigned hostMode = _mm_getcsr();
    ASSERT_EQ(hostMode & (vmFloatModeGuard::kFlushToZero | vmFloatModeGuard::kDenormalsAreZero), 0u);
    std::vector<float> left, right;
    RenderBlock(*plugin, 512, left, right);
    ASSERT_GT(probe.m_ticks, 0);
    EXPECT_EQ(probe.m_modeInTick & vmFloatModeGuard::kFlushToZero, vmFloatModeGuard::kFlushToZero);
    EXPECT_EQ(probe.m_modeInTick & vmFloatModeGuard::kDenormalsAreZero, vmFloatModeGuard::kDenormalsAreZero);
    EXPECT_EQ(_mm_getcsr(), hostMode);
}

namespace
{
// An instance that has rendered a first block, with what a silenced block must leave as it was: the ticks
// run and the frames held for the host.
struct RunningInstance
{
    RunningInstance()
    {
        EXPECT_TRUE(plugin->GetScheduler()->AddSchedulable(&probe, kSchedRate1Ms));
        RenderBlock(*plugin, 100, left, right);
        ticks = probe.m_ticks;
        held = plugin->GetHeldFrames();
    }

    std::unique_ptr<CPlugIn> plugin = MakeInstance();
    TickProbe probe;
    std::vector<float> left, right;
    long ticks = 0;
    int held = 0;
};
} // namespace

TEST(CPlugInBlock, WhileLoadingTimeStandsStill)
{
    RunningInstance running;
    auto& [plugin, probe, left, right, ticks, held] = running;
    plugin->SetLoading(true);
    RenderBlock(*plugin, 1000, left, right);
    EXPECT_EQ(left[999], 0.f);
    EXPECT_EQ(probe.m_ticks, ticks);
    EXPECT_EQ(plugin->GetHeldFrames(), held);
    plugin->SetLoading(false);
    RenderBlock(*plugin, 1000, left, right);
    EXPECT_GT(probe.m_ticks, ticks);
}

namespace
{
// Holds the thread that applies a program inside its apply (at the gain's new value) until released.
class ApplyGate : public CValueListener
{
public:
    void OnValue(int, float) override
    {
        if (!m_armed.exchange(false))
            return;
        m_inside = true;
        for (int wait = 0; wait < 5000 && !m_released; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_inside{false};
    std::atomic<bool> m_released{false};
};
} // namespace

// A program change from another thread while a block is in progress: it is not applied under the block's
// feet (the block renders on as usual, its ticks run) but once the block has ended.
TEST(CPlugInBlock, ProgramChangeFromAnotherThreadWaitsForTheBlockInProgress)
{
    ApplyGate gate; // outlives the instance, which keeps it as a listener
    RunningInstance running;
    auto& [plugin, probe, left, right, ticks, held] = running;

    CParameter* gain = plugin->GetGlobalParams()->FindParameter(CGlobalParamMgr::kGainId);
    ASSERT_TRUE(gain->AddValueListener(&gate, 0));
    std::thread host;
    bool appliedDuringTheBlock = true;
    plugin->SetBlockLockHook(
        [&]
        {
            gate.m_armed = true;
            host = std::thread([&] { plugin->setProgram(5); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            appliedDuringTheBlock = gate.m_inside;
        });
    RenderBlock(*plugin, 1000, left, right);
    plugin->SetBlockLockHook(nullptr);
    EXPECT_FALSE(appliedDuringTheBlock);
    EXPECT_GT(probe.m_ticks, ticks);
    gate.m_released = true;
    host.join();
    EXPECT_TRUE(gate.m_inside);
    EXPECT_EQ(plugin->GetProgramMgr()->GetCurProgram(), 5);
    EXPECT_FALSE(plugin->IsLoading());
}

namespace
{
// Notes which scheduler tick had run when each note arrived.
class NoteProbe : public CMidiControllable
{
public:
    explicit NoteProbe(const TickProbe& ticks) : m_ticks(ticks) {}
    void NoteOn(int note, int, bool, int) override { m_arrivals.push_back({note, true, m_ticks.m_ticks}); }
    void NoteOff(int note, bool, int, int, int) override
    {
        m_arrivals.push_back({note, false, m_ticks.m_ticks});
    }

    struct Arrival
    {
        int note;
        bool on;
        long afterTicks;
    };
    std::vector<Arrival> m_arrivals;

private:
    const TickProbe& m_ticks;
};

vst::VstMidiEvent MidiEvent(int deltaFrames, int status, int note, int velocity)
{
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.byteSize = sizeof(event);
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(note);
    event.midiData[2] = static_cast<char>(velocity);
    return event;
}
} // namespace

TEST(CPlugInBlock, NotesTakeEffectAtTheTickBoundaryAfterTheirTime)
{
    // 44.1 kHz: ticks of 44 frames; the tick held since construction is handed out first, so the boundaries
    // of the first block lie at frames 44, 88, 132, ... A note at frame 100 is dispatched at the boundary at
    // 132, before the scheduler's run of that boundary (the third) and before the tick from 132 renders; a
    // note-off beyond the block's end waits for the next block.
    auto plugin = MakeInstance();
    TickProbe ticks;
    ASSERT_TRUE(plugin->GetScheduler()->AddSchedulable(&ticks, kSchedRate1Ms));
    NoteProbe notes(ticks);
    plugin->GetMidi()->RegisterControllable(&notes, CMidiEventListener::kRegisterNotes, 0);

    vst::VstMidiEvent on = MidiEvent(100, 0x90, 60, 100);
    vst::VstMidiEvent off = MidiEvent(600, 0x80, 60, 0);
    struct
    {
        vst::int32 numEvents;
        vst::intptr reserved;
        vst::VstEvent* events[2];
    } batch{2, 0, {reinterpret_cast<vst::VstEvent*>(&on), reinterpret_cast<vst::VstEvent*>(&off)}};
    plugin->processEvents(reinterpret_cast<vst::VstEvents*>(&batch));
    std::vector<float> left, right;
    RenderBlock(*plugin, 512, left, right);
    ASSERT_EQ(notes.m_arrivals.size(), 1u);
    EXPECT_TRUE(notes.m_arrivals[0].on);
    EXPECT_EQ(notes.m_arrivals[0].afterTicks, 2);

    RenderBlock(*plugin, 512, left, right);
    ASSERT_EQ(notes.m_arrivals.size(), 2u) << "the note-off of the last block was lost";
    EXPECT_FALSE(notes.m_arrivals[1].on);
    plugin->GetMidi()->UnregisterControllable(&notes, CMidiEventListener::kRegisterNotes);
}

namespace
{
// Renders 64-frame blocks on its own thread, about as fast as a host's audio thread would, and keeps the
// first seconds of the left channel.
class PacedAudioThread
{
public:
    static constexpr int kBlockFrames = 64;
    static constexpr std::size_t kKeptFrames = 48000 * 20;

    explicit PacedAudioThread(CPlugIn& plugin) : m_plugin(plugin)
    {
        m_kept.reserve(kKeptFrames);
        m_thread = std::thread([this] { Run(); });
    }
    ~PacedAudioThread() { Stop(); }
    PacedAudioThread(const PacedAudioThread&) = delete;
    PacedAudioThread& operator=(const PacedAudioThread&) = delete;

    long GetRenderedFrames() const { return m_rendered.load(); }
    void WaitForFrames(long frames) const
    {
        while (GetRenderedFrames() < frames)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stops the thread; then the kept frames may be read.
    const std::vector<float>& Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_kept;
    }

private:
    void Run()
    {
        std::vector<float> left(kBlockFrames), right(kBlockFrames);
        float* outputs[2] = {left.data(), right.data()};
        while (!m_stop)
        {
            m_plugin.processReplacing(nullptr, outputs, kBlockFrames);
            for (int i = 0; i < kBlockFrames && m_kept.size() < kKeptFrames; ++i)
                m_kept.push_back(left[static_cast<std::size_t>(i)]);
            m_rendered += kBlockFrames;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    CPlugIn& m_plugin;
    std::vector<float> m_kept;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_rendered{0};
    std::thread m_thread;
};

// The largest magnitude in each window of `window` frames.
std::vector<float> WindowPeaks(const std::vector<float>& x, std::size_t window)
{
    std::vector<float> peaks;
    for (std::size_t start = 0; start + window <= x.size(); start += window)
    {
        float peak = 0.0f;
        for (std::size_t i = start; i < start + window; ++i)
            peak = std::max(peak, std::fabs(x[i]));
        peaks.push_back(peak);
    }
    return peaks;
}
} // namespace

// A held note through a program change from the host's thread while the audio thread renders: the old sound
// falls to silence over milliseconds (it used to end in one sample, a click at every change) before the new
// program applies.
TEST(CPlugInBlock, ProgramChangeFromAHostThreadFadesTheHeldNoteOut)
{
    constexpr float kRate = 48000.0f;
    auto plugin = MakeInstance();
    plugin->setSampleRate(kRate);
    plugin->setBlockSize(PacedAudioThread::kBlockFrames);
    plugin->resume();
    // A steady tone (no envelope) of about 2 kHz, so that half a millisecond holds a whole period.
    CVco* osc = plugin->GetOscillator(0);
    osc->SetParameterValue(CVco::kOnOffId, 1.0f);
    osc->SetParameterValue(CVco::kWaveId, static_cast<float>(CVco::kWaveSaw));
    osc->SetParameterValue(CVco::kAdsrId, -1.0f);
    osc->SetParameterValue(CVco::kOutputId, static_cast<float>(CVco::kOutputBus));
    miditest::HostEvents note;
    note.Midi(0, 0x90, 96, 100);
    plugin->processEvents(note.Get());

    PacedAudioThread audio(*plugin);
    audio.WaitForFrames(static_cast<long>(kRate / 10));
    plugin->setProgram(1);
    audio.WaitForFrames(audio.GetRenderedFrames() + static_cast<long>(kRate / 20));
    const std::vector<float>& left = audio.Stop();

    // Half-millisecond windows: the tone's level, then where the change silenced it.
    const std::size_t window = static_cast<std::size_t>(kRate / 2000);
    const std::vector<float> peaks = WindowPeaks(left, window);
    const float level = *std::max_element(peaks.begin(), peaks.begin() + 100);
    ASSERT_GT(level, 0.05f) << "the note sounds";
    const std::size_t silent =
        static_cast<std::size_t>(std::find(peaks.begin() + 100, peaks.end(), 0.0f) - peaks.begin());
    ASSERT_LT(silent, peaks.size()) << "the change silences the old sound";
    // From the last window at nearly the full level to silence.
    std::size_t lastFull = silent - 1;
    while (lastFull > 0 && peaks[lastFull] < 0.9f * level)
        --lastFull;
    const double fallMs = 0.5 * static_cast<double>(silent - 1 - lastFull);
    EXPECT_GE(fallMs, 2.0) << "the old sound stops in a step";
    EXPECT_LT(peaks[silent - 1], 0.2f * level) << "the fall ends in a step";
}
