#include "engine/modulation/CMidiNoteDelay.h"

#include "engine/core/events/CScheduler.h"
#include "engine/instance/CPlugIn.h"
#include "support/TestEnv.h"

#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using miditest::RecordingControllable;

class CMidiNoteDelayTest : public ::testing::Test
{
protected:
    // One tick of the delay's list (rate code 2: two scheduler ticks).
    void TickDelay(CMidiNoteDelay& delay) { delay.Tick(kSchedRate2Ms); }

    std::unique_ptr<CPlugIn> env = testsupport::MakePlugIn();
    std::vector<std::string> log;
    RecordingControllable adsr{log, "adsr"};
};
} // namespace

TEST_F(CMidiNoteDelayTest, WithoutDelayNotesPassAtOnceMarkedAsDelayed)
{
    CMidiNoteDelay delay(env.get(), kSchedRate2Ms, false);
    delay.AddListener(&adsr);
    delay.NoteOn(60, 100, true, 0);
    delay.NoteOff(60, true, 64, 90, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"adsr:on 60 100 first src4", "adsr:off 60 held 64 90 src4"}));
    EXPECT_EQ(delay.GetPendingCount(), 0);
}

// A message leaves at the first tick at which the clock reaches its due time, in arrival order, each at its
// own time; the stored bytes come back as they went in.
TEST_F(CMidiNoteDelayTest, QueuedNotesLeaveInOrderAtTheirDueTicks)
{
    CMidiNoteDelay delay(env.get(), kSchedRate2Ms, false);
    delay.AddListener(&adsr);
    delay.SetDelay(5);
    delay.NoteOn(60, 100, true, 0);
    TickDelay(delay); // 2 ms
    delay.NoteOff(60, true, 64, 90, 0);
    std::vector<std::size_t> heardAtTick;
    for (int tick = 2; tick <= 6; ++tick)
    {
        TickDelay(delay);
        heardAtTick.push_back(log.size());
    }
    // Note on due at 5 leaves at now 6 (third tick); note off, queued at 2, due at 7, leaves at 8.
    EXPECT_EQ(heardAtTick, (std::vector<std::size_t>{0, 1, 2, 2, 2}));
    EXPECT_EQ(log, (std::vector<std::string>{"adsr:on 60 100 first src4", "adsr:off 60 held 64 90 src4"}));
}

TEST_F(CMidiNoteDelayTest, AllNotesOffDropsPendingNotesAndForwardsOnlyWhenAsked)
{
    for (bool forward : {false, true})
    {
        log.clear();
        CMidiNoteDelay delay(env.get(), kSchedRate2Ms, forward);
        delay.AddListener(&adsr);
        delay.SetDelay(4);
        delay.NoteOn(60, 100, true, 0);
        EXPECT_TRUE(delay.AllNotesOff());
        for (int i = 0; i < 4; ++i)
            TickDelay(delay);
        EXPECT_EQ(log, forward ? std::vector<std::string>{"adsr:alloff"} : std::vector<std::string>{});
        EXPECT_EQ(delay.GetPendingCount(), 0);
    }
}

// Pending notes sit in a fixed pool: when it is full the note is dropped and counted, the pool serves
// again once notes have left.
TEST_F(CMidiNoteDelayTest, FullPoolDropsNotesWithoutGrowing)
{
    CMidiNoteDelay delay(env.get(), kSchedRate2Ms, false);
    delay.AddListener(&adsr);
    delay.SetDelay(2);
    for (int i = 0; i < CMidiNoteDelay::kPoolSize + 6; ++i)
        delay.NoteOn(40 + i % 40, 100, false, 0);
    EXPECT_EQ(delay.GetPendingCount(), CMidiNoteDelay::kPoolSize);
    EXPECT_EQ(delay.GetDroppedCount(), 6u);
    TickDelay(delay);
    EXPECT_EQ(log.size(), static_cast<std::size_t>(CMidiNoteDelay::kPoolSize));
    delay.NoteOn(70, 100, false, 0);
    EXPECT_EQ(delay.GetPendingCount(), 1);
    EXPECT_EQ(delay.GetDroppedCount(), 6u);
}

TEST_F(CMidiNoteDelayTest, LeavesTheSchedulerWhenDestroyed)
{
    CScheduler* pScheduler = env->GetScheduler();
    const int before = pScheduler->GetListCount(kSchedRate2Ms);
    {
        CMidiNoteDelay delay(env.get(), kSchedRate2Ms, false);
        delay.SetDelay(10);
        delay.NoteOn(60, 100, true, 0);
        EXPECT_EQ(pScheduler->GetListCount(kSchedRate2Ms), before + 1);
    }
    EXPECT_EQ(pScheduler->GetListCount(kSchedRate2Ms), before);
    for (int i = 0; i < 20; ++i)
        pScheduler->Advance(pScheduler->GetTickLength());
}

// Through the block loop, with host blocks that cut ticks in pieces: a note queued at the start arrives
// 20 ms later, within one tick of the delay's list.
TEST_F(CMidiNoteDelayTest, DelayedNoteArrivesOnTimeAcrossBlocks)
{
    CMidiNoteDelay delay(env.get(), kSchedRate2Ms, false);
    delay.AddListener(&adsr);
    delay.SetDelay(20);
    const int tick = env->GetSampleRateInfo().GetSamplesPerTick();
    std::vector<float> left(37), right(37);
    float* outputs[2] = {left.data(), right.data()};

    // The block loop first hands out one tick it holds, so the clock starts one tick in.
    delay.NoteOn(60, 100, true, 0);
    int frames = 0;
    while (log.empty() && frames < 100 * tick)
    {
        env->processReplacing(nullptr, outputs, 37);
        frames += 37;
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_GE(frames, 20 * tick);
    EXPECT_LE(frames, 22 * tick + 37) << "at most one tick of the 2 ms list late, plus the block it fell in";
}
