// The tempo synchronizer: rates, the trigger grid at a fixed and a host tempo, delivery one per tick,
// broken host time information and a full event ring.

#include "engine/core/events/CSynchronizer.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/events/vmEventListener.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// The host's time record for the current test; null pointer answered when g_answerNull is set.
vst::VstTimeInfo g_timeInfo;
bool g_answerNull = false;

vst::intptr TimeHost(vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*, float)
{
    if (opcode == vst::audioMasterVersion)
        return 2400;
    if (opcode == vst::audioMasterGetTime)
        return g_answerNull ? 0 : reinterpret_cast<vst::intptr>(&g_timeInfo);
    return 0;
}

struct Trigger
{
    long frame; // absolute frame of the tick boundary at which it arrived
    bool on;
    int note;
    int velocity;
};

class TestSyncable : public CSyncable
{
public:
    TestSyncable(double length, double gate) : m_length(length), m_gate(gate) {}
    double GetSyncLength() override { return m_length; }
    double GetSyncDuration() override { return m_gate; }
    void SetSyncRate(float rate) override { m_rate = rate; }
    void NoteOn(int note, int velocity, bool firstNote, int source) override
    {
        EXPECT_TRUE(firstNote);
        EXPECT_EQ(source, kMidiSourceSynchronizer);
        m_triggers.push_back({*m_pClock, true, note, velocity});
    }
    void NoteOff(int note, bool, int, int, int source) override
    {
        EXPECT_EQ(source, kMidiSourceSynchronizer);
        m_triggers.push_back({*m_pClock, false, note, 0});
    }

    double m_length;
    double m_gate;
    float m_rate = -1.0f;
    const long* m_pClock = nullptr;
    std::vector<Trigger> m_triggers;
};

class TempoListener : public vmEventListener
{
public:
    int OnEvent(int event, int, void*) override
    {
        if (event == kEventTempoChanged)
            ++m_count;
        return 0;
    }
    int m_count = 0;
};

class CSynchronizerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_answerNull = false;
        g_timeInfo = vst::VstTimeInfo{};
        g_timeInfo.sampleRate = 44100.0;
        g_timeInfo.tempo = 120.0;
        g_timeInfo.timeSigNumerator = 4;
        g_timeInfo.timeSigDenominator = 4;
        g_timeInfo.flags = vst::kVstTempoValid | vst::kVstPpqPosValid | vst::kVstTimeSigValid;
    }

    TestSyncable& Add(double length, double gate)
    {
        m_syncables.push_back(std::make_unique<TestSyncable>(length, gate));
        m_syncables.back()->m_pClock = &m_clock;
        m_pSync->AddSyncable(m_syncables.back().get());
        return *m_syncables.back();
    }

    // Host blocks of blockFrames, delivered tick by tick like the block loop; a following host moves its
    // song position along unless the test has broken it.
    void Run(long frames, int blockFrames = 440)
    {
        const int tick = m_pEnv->GetSampleRateInfo().GetSamplesPerTick();
        for (long done = 0; done < frames; done += blockFrames)
        {
            m_pSync->ProcessBlock(blockFrames);
            for (int part = 0; part < blockFrames; part += tick)
            {
                const int n = std::min(tick, blockFrames - part);
                m_clock += n;
                m_pSync->DispatchEvents(n);
            }
            g_timeInfo.samplePos += blockFrames;
            g_timeInfo.ppqPos += blockFrames / (44100.0 * 60.0 / 120.0);
        }
    }

    std::unique_ptr<testsupport::CTestEnv> m_pEnv = miditest::MakeInstance(false, &TimeHost);
    CSynchronizer* m_pSync = m_pEnv->GetSync();
    std::vector<std::unique_ptr<TestSyncable>> m_syncables;
    long m_clock = 0;
};
} // namespace

// Fixed tempo 120 at 44.1 kHz, one beat, gate 0.5: a note-on every 22050 frames (within the tick that
// reaches it), the note-off half a beat later, note 36 on bar starts and 48 on the other beats.
TEST_F(CSynchronizerTest, FixedTempoTriggersOnTheBeatGrid)
{
    TestSyncable& syncable = Add(1.0, 0.5);
    m_pSync->SetTempo(120.0);
    EXPECT_FLOAT_EQ(syncable.m_rate, 2.0f);
    Run(44100 * 5);
    EXPECT_DOUBLE_EQ(m_pSync->GetSamplesPerBeat(), 22050.0);

    const auto& triggers = syncable.m_triggers;
    ASSERT_EQ(triggers.size(), 19u); // beats 1..9 at 22050 .. 198450 and their offs, the 10th's on
    for (std::size_t i = 0; i < triggers.size(); ++i)
    {
        const long beat = static_cast<long>(i / 2) + 1;
        const long due = beat * 22050 + (triggers[i].on ? 0 : 11025);
        EXPECT_EQ(triggers[i].on, i % 2 == 0);
        EXPECT_GE(triggers[i].frame, due) << i;
        EXPECT_LT(triggers[i].frame, due + 44) << i;
        if (triggers[i].on)
        {
            EXPECT_EQ(triggers[i].velocity, 127);
            EXPECT_EQ(triggers[i].note, beat % 4 == 0 ? 36 : 48) << beat;
        }
    }
}

TEST_F(CSynchronizerTest, GateZeroTwoSyncablesAndLengthZero)
{
    TestSyncable& gateless = Add(1.0, 0.0);
    TestSyncable& sameBeat = Add(1.0, 0.0);
    TestSyncable& unsynced = Add(0.0, 0.5);
    m_pSync->SetTempo(120.0);
    Run(22050 + 440);
    EXPECT_EQ(unsynced.m_rate, 0.0f);
    EXPECT_TRUE(unsynced.m_triggers.empty());
    // One trigger per tick: the first syncable's on and off, then the second's, on consecutive ticks.
    ASSERT_EQ(gateless.m_triggers.size(), 2u);
    ASSERT_EQ(sameBeat.m_triggers.size(), 2u);
    const long first = gateless.m_triggers[0].frame;
    EXPECT_EQ(gateless.m_triggers[1].frame, first + 44);
    EXPECT_EQ(sameBeat.m_triggers[0].frame, first + 88);
    EXPECT_EQ(sameBeat.m_triggers[1].frame, first + 132);
}

// A syncable that leaves (its module is destroyed) hears nothing more: not its note-off still in the ring,
// nor its later triggers; the others keep their grid.
TEST_F(CSynchronizerTest, ARemovedSyncableHearsNothingMore)
{
    TestSyncable& leaving = Add(1.0, 0.0);
    TestSyncable& staying = Add(1.0, 0.5);
    m_pSync->SetTempo(120.0);
    // The block that holds the first beat delivers the note-on and leaves its note-off in the ring.
    Run(22088, 44);
    ASSERT_EQ(leaving.m_triggers.size(), 1u);
    m_pSync->RemoveSyncable(&leaving);
    EXPECT_EQ(m_pSync->GetSyncableCount(), 1);
    Run(44100 * 2);
    EXPECT_EQ(leaving.m_triggers.size(), 1u);
    EXPECT_GE(staying.m_triggers.size(), 6u);
    m_pSync->SetTempo(90.0);
    EXPECT_FLOAT_EQ(leaving.m_rate, 2.0f);
}

// Following the host: a tempo change is announced and every rate follows at the next block.
TEST_F(CSynchronizerTest, FollowsTheHostTempo)
{
    TempoListener listener;
    m_pSync->GetEvents().AddListener(&listener, -1);
    TestSyncable& quarter = Add(0.25, 0.5);
    Run(440);
    EXPECT_EQ(listener.m_count, 1);
    EXPECT_FLOAT_EQ(quarter.m_rate, 8.0f);
    g_timeInfo.tempo = 140.0;
    Run(440);
    EXPECT_EQ(listener.m_count, 2);
    EXPECT_DOUBLE_EQ(m_pSync->GetHostTempo(), 140.0);
    EXPECT_FLOAT_EQ(quarter.m_rate, static_cast<float>(140.0 / 15.0));
    Run(440);
    EXPECT_EQ(listener.m_count, 2);
    // A fixed tempo takes over, and 59 hands back to the host.
    m_pSync->SetTempo(90.0);
    EXPECT_FLOAT_EQ(quarter.m_rate, 6.0f);
    m_pSync->SetTempo(59.0);
    EXPECT_FLOAT_EQ(quarter.m_rate, static_cast<float>(140.0 / 15.0));
    EXPECT_EQ(listener.m_count, 4);
    m_pSync->GetEvents().RemoveListener(&listener);
}

// Broken time information keeps the last valid tempo and signature, and the triggers keep their grid.
TEST_F(CSynchronizerTest, BrokenHostTimeKeepsTheLastValidTempoAndPosition)
{
    struct Case
    {
        const char* what;
        void (*breakIt)();
    };
    const Case cases[] = {
        {"null record", [] { g_answerNull = true; }},
        {"tempo 0", [] { g_timeInfo.tempo = 0.0; }},
        {"tempo not valid",
         []
         {
             g_timeInfo.flags &= ~vst::kVstTempoValid;
             g_timeInfo.tempo = 1e-300;
         }},
        {"tempo NaN, position infinite",
         []
         {
             g_timeInfo.tempo = std::nan("");
             g_timeInfo.ppqPos = INFINITY;
             g_timeInfo.samplePos = -INFINITY;
         }},
        {"signature 4/0", [] { g_timeInfo.timeSigDenominator = 0; }},
        {"signature 0/0", [] { g_timeInfo.timeSigNumerator = g_timeInfo.timeSigDenominator = 0; }},
    };
    for (const Case& c : cases)
    {
        SetUp();
        m_syncables.clear();
        m_pEnv = miditest::MakeInstance(false, &TimeHost);
        m_pSync = m_pEnv->GetSync();
        m_clock = 0;
        TestSyncable& syncable = Add(1.0, 0.5);
        Run(4400);
        c.breakIt();
        Run(44100 * 2);
        EXPECT_DOUBLE_EQ(m_pSync->GetEffectiveTempo(), 120.0) << c.what;
        EXPECT_DOUBLE_EQ(m_pSync->GetSamplesPerBeat(), 22050.0) << c.what;
        EXPECT_FLOAT_EQ(syncable.m_rate, 2.0f) << c.what;
        ASSERT_EQ(syncable.m_triggers.size(), 7u) << c.what; // 4 beats, the last one still on
        for (std::size_t i = 0; i < syncable.m_triggers.size(); i += 2)
        {
            const long due = static_cast<long>(i / 2 + 1) * 22050;
            EXPECT_GE(syncable.m_triggers[i].frame, due) << c.what;
            EXPECT_LT(syncable.m_triggers[i].frame, due + 44) << c.what;
            EXPECT_EQ(syncable.m_triggers[i].note, i / 2 + 1 == 4 ? 36 : 48) << c.what;
        }
    }
}

TEST_F(CSynchronizerTest, UnknownHostTempoRunsAt120)
{
    g_answerNull = true;
    TestSyncable& syncable = Add(2.0, 0.5);
    Run(440);
    EXPECT_DOUBLE_EQ(m_pSync->GetHostTempo(), 0.0);
    EXPECT_FLOAT_EQ(syncable.m_rate, 1.0f);
    EXPECT_TRUE(std::isfinite(m_pSync->GetSamplesPerBeat()));
}

// Far more triggers than the ring holds: whole triggers are dropped, so every syncable still hears
// strictly alternating note-ons and note-offs, and no note-off without its note-on.
TEST_F(CSynchronizerTest, RingOverflowDropsTriggersWithTheirNoteOffs)
{
    m_pSync->SetTempo(300.0);
    for (int i = 0; i < 100; ++i)
        Add(0.0625 * (1 + i % 3), i % 2 == 0 ? 0.5 : 0.0);
    for (int block = 0; block < 40; ++block)
        Run(4096, 4096);
    EXPECT_GT(m_pSync->GetDroppedTriggers(), 0u);
    EXPECT_LE(m_pSync->GetPendingEventCount(), CSynchronizer::kRingSlots - 1);
    for (const auto& pSyncable : m_syncables)
    {
        for (std::size_t i = 0; i < pSyncable->m_triggers.size(); ++i)
            ASSERT_EQ(pSyncable->m_triggers[i].on, i % 2 == 0);
    }
}

// The tempo set from the GUI thread while the audio thread runs blocks: no torn state, rates consistent.
TEST_F(CSynchronizerTest, TempoChangesFromAnotherThreadWaitForTheBlock)
{
    TestSyncable& syncable = Add(1.0, 0.5);
    std::atomic<bool> done{false};
    std::thread gui(
        [this, &done]
        {
            for (int i = 0; i < 2000; ++i)
                m_pSync->SetTempo(60.0 + i % 200);
            m_pSync->SetTempo(150.0);
            done = true;
        });
    while (!done)
    {
        wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
        Run(440);
    }
    gui.join();
    Run(440);
    EXPECT_FLOAT_EQ(syncable.m_rate, 2.5f);
    for (const Trigger& trigger : syncable.m_triggers)
        EXPECT_TRUE(trigger.note == 0 || trigger.note == 36 || trigger.note == 48);
}
