// The audio block loop: host framing against the tick, the scheduler's cadence, the floating-point mode.

#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/instance/CGlobalParamMgr.h"
#include "engine/core/instance/CPlugIn.h"
#include "engine/core/params/CMidiControllable.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/CValueListener.h"
#include "engine/core/services/vmFloatModeGuard.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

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

// A program that starts to apply on another thread after the block has looked at the loading flag but
// before it took the program lock: the block must still render silence and let no time pass.
TEST(CPlugInBlock, ProgramAppliedBetweenTheLoadingCheckAndTheLockSilencesTheBlock)
{
    ApplyGate gate; // outlives the instance, which keeps it as a listener
    RunningInstance running;
    auto& [plugin, probe, left, right, ticks, held] = running;

    CParameter* gain = plugin->GetGlobalParams()->FindParameter(CGlobalParamMgr::kGainId);
    ASSERT_TRUE(gain->AddValueListener(&gate, 0));
    std::thread host;
    plugin->SetBlockLockHook(
        [&]
        {
            gate.m_armed = true;
            host = std::thread([&] { plugin->setProgram(5); });
            while (!gate.m_inside)
                std::this_thread::yield();
        });
    RenderBlock(*plugin, 1000, left, right);
    plugin->SetBlockLockHook(nullptr);
    EXPECT_TRUE(plugin->IsLoading());
    gate.m_released = true;
    host.join();

    EXPECT_EQ(left[999], 0.f);
    EXPECT_EQ(probe.m_ticks, ticks);
    EXPECT_EQ(plugin->GetHeldFrames(), held);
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
