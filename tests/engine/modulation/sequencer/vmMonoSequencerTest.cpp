// Step sequencers: compiling steps into timed events, the trigger senders playing them against the tick,
// the step stream with hostile counts and values, and the ADSRs triggered through the plug-in.

#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "support/EngineTestSupport.h"
#include "support/StreamableBytes.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <cmath>
#include <vector>

namespace
{
using namespace streamtest;

// One call heard by the target. The time is the target's own clock reading, as the calls
// themselves carry none.
struct Sent
{
    bool on;
    float timeMs;
    int velocity;
    int source;
};

class RecordingTarget : public CMidiControllable
{
public:
    void NoteOn(int, int velocity, bool, int source) override
    {
        sent.push_back({true, now, velocity, source});
    }
    void NoteOff(int, bool, int, int velocity, int source) override
    {
        sent.push_back({false, now, velocity, source});
    }
    std::vector<Sent> sent;
    // Must be set before each tick, since both handlers stamp their record with it; calls made
    // before the first tick read 0.
    float now = 0.0f;
};

class SequencerTest : public ::testing::Test
{
protected:
    // Every test gets a fresh plug-in at 120 bpm, which makes a beat 500 ms and a step of
    // resolution 16 last 125 ms. The expected times below rest on this tempo.
    void SetUp() override
    {
        plugin = testsupport::MakePlugIn();
        plugin->GetSync()->SetTempo(120.0);
        sequencer = plugin->GetSequencerMgr()->GetSequencer(0);
        data = sequencer->GetData();
    }
    // Loads a whole pattern. A positive step is a note with that level, 0 is a rest and -1 a tie
    // that prolongs the note before it; length says how many of the 32 steps are played.
    void SetSteps(std::vector<float> steps, int length, float resolution, float duration, int mode)
    {
        // The call at the end passes a bare pointer with a count of 32, so a shorter list has to
        // be padded with rests first.
        steps.resize(32, 0.0f);
        data->FindParameter(vmMonoSeqSimpleData::kLengthId)->SetValue(static_cast<float>(length));
        data->FindParameter(vmMonoSeqSimpleData::kResolutionId)->SetValue(resolution);
        data->FindParameter(vmMonoSeqSimpleData::kDurationId)->SetValue(duration);
        data->FindParameter(vmMonoSeqSimpleData::kModeId)->SetValue(static_cast<float>(mode));
        data->SetSteps(steps.data(), 32);
    }
    // Ticks a sender for a while and records what its target heard, with the time of each tick.
    std::vector<Sent> Play(CTriggerSender& sender, float velocity, int ticks)
    {
        RecordingTarget target;
        sender.AddTarget(&target);
        // A tick is 44 samples, about 0.998 ms, so 1100 ticks cover roughly 1097 ms.
        const float msPerTick = 44.0f * 1000.0f / 44100.0f;
        sender.NoteOn(velocity);
        for (int tick = 1; tick <= ticks; ++tick)
        {
            target.now = tick * msPerTick;
            sender.Tick();
        }
        // The target is taken off before Stop, so a stop found in the recording came from the
        // sequence itself and not from this clean-up. It also has to go before the local target is
        // destroyed.
        sender.RemoveTarget(&target);
        sender.Stop();
        return target.sent;
    }

    // Holds the plug-in that the two raw pointers below were obtained from, so they are good only
    // while it lives.
    std::unique_ptr<CPlugIn> plugin;
    vmMonoSequencer* sequencer = nullptr;
    vmMonoSeqSimpleData* data = nullptr;
};
} // namespace

// 32 notes give an on and an off each, plus the closing jump: 65 events. Steps of 62.5 ms at full
// duration make each off fall at the same time as the next on, and 32 * 62.5 is 2000.
TEST_F(SequencerTest, DefaultStepsCompileTo65EventsEndingInAJumpAt2000Ms)
{
    const CTriggerEventBlock& list = sequencer->GetEvents();
    ASSERT_EQ(list.count, 65);
    for (int step = 0; step < 32; ++step)
    {
        EXPECT_EQ(list.events[2 * step].kind, CTriggerEvent::kNoteOn) << step;
        EXPECT_FLOAT_EQ(list.events[2 * step].timeMs, 62.5f * step);
        EXPECT_EQ(list.events[2 * step + 1].kind, CTriggerEvent::kNoteOff);
        EXPECT_FLOAT_EQ(list.events[2 * step + 1].timeMs, 62.5f * (step + 1));
    }
    EXPECT_GT(data->GetStep(31), 0.0f); // the last step is a note
    EXPECT_EQ(list.events[64].kind, CTriggerEvent::kJump);
    EXPECT_FLOAT_EQ(list.events[64].timeMs, 2000.0f);
    // A jump's value is how far it moves the time back, and its index is the event to go on with.
    EXPECT_FLOAT_EQ(list.events[64].value, 2000.0f);
    EXPECT_EQ(list.events[64].index, 0);

    // A tempo change recompiles: 60 bpm doubles every time.
    plugin->GetSync()->SetTempo(60.0);
    // The list is fetched anew, because the reference taken above need not show the recompiled
    // events.
    EXPECT_FLOAT_EQ(sequencer->GetEvents().events[64].timeMs, 4000.0f);
}

TEST_F(SequencerTest, TiesLengthenNotesAndRestsSendNothing)
{
    // The first note covers steps 0 to 2, and the duration of 0.5 shortens only its last step: off
    // at 2.5 * 125 = 312.5 ms. The second note runs from 375 to 437.5 ms.
    SetSteps({0.8f, -1.0f, -1.0f, 0.5f}, 4, 16, 0.5f, 0);
    const float d = 125.0f;
    const CTriggerEventBlock& list = sequencer->GetEvents();
    ASSERT_EQ(list.count, 5);
    const CTriggerEvent expected[] = {{CTriggerEvent::kNoteOn, 0.0f, 0.8f, -1},
                                      {CTriggerEvent::kNoteOff, 2.5f * d, 0.0f, -1},
                                      {CTriggerEvent::kNoteOn, 3.0f * d, 0.5f, -1},
                                      {CTriggerEvent::kNoteOff, 3.5f * d, 0.0f, -1},
                                      {CTriggerEvent::kEnd, 0.0f, 0.0f, -1}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list.events[i].kind, expected[i].kind) << i;
        EXPECT_FLOAT_EQ(list.events[i].timeMs, expected[i].timeMs) << i;
        EXPECT_FLOAT_EQ(list.events[i].value, expected[i].value) << i;
    }
}

TEST_F(SequencerTest, SenderPlaysBurstsOnTheBeatGridAndLoopsOrStops)
{
    SetSteps({1.0f, 0.0f, 1.0f, 0.0f}, 4, 16, 0.5f, vmMonoSeqSimpleData::kModeLoop);
    CTriggerSender& sender = *sequencer->GetVoiceSender(0);
    // The run must reach past 1062.5 ms, where the fifth burst ends, so that all five on and off
    // pairs compared below are recorded.
    const std::vector<Sent> sent = Play(sender, 1.0f, 1100);
    std::vector<float> onTimes, offTimes;
    for (const Sent& s : sent)
    {
        (s.on ? onTimes : offTimes).push_back(s.timeMs);
        EXPECT_EQ(s.source, kMidiSourceTriggerSender);
    }
    ASSERT_GE(onTimes.size(), 5u);
    const float expectedOn[] = {0.0f, 250.0f, 500.0f, 750.0f, 1000.0f};
    for (int i = 0; i < 5; ++i)
    {
        // Events are heard only on whole ticks of about 1 ms, hence the tolerance of 2 ms.
        EXPECT_NEAR(onTimes[i], expectedOn[i], 2.0f) << i;
        EXPECT_NEAR(offTimes[i] - onTimes[i], 62.5f, 2.0f) << i;
    }

    // One shot: the sequence ends after its last step and the sender stops.
    SetSteps({1.0f, 0.0f, 1.0f, -1.0f}, 4, 16, 0.5f, vmMonoSeqSimpleData::kModeOneShot);
    // The closing tie stretches the second note from 250 ms to 3.5 * 125 = 437.5 ms, and the end
    // follows directly on that note's off.
    const std::vector<Sent> once = Play(sender, 1.0f, 1100);
    int notes = 0;
    for (const Sent& s : once)
        notes += s.on ? 1 : 0;
    EXPECT_EQ(notes, 2);
    ASSERT_FALSE(once.empty());
    // The end of the sequence stops it with one stop to the targets.
    EXPECT_FALSE(once.back().on);
    EXPECT_EQ(once.back().source, CTriggerSender::kMidiSourceStop);
    EXPECT_NEAR(once.back().timeMs, 437.5f, 2.0f);
}

TEST_F(SequencerTest, VelocityScalesTheStepsBySense)
{
    SetSteps({1.0f}, 1, 8, 1.0f, vmMonoSeqSimpleData::kModeOneShot);
    data->FindParameter(vmMonoSeqSimpleData::kSenseId)->SetValue(1.0f);
    // Full sense scales the step by the note's velocity: 1.0 * 0.5 * 127 = 63.5, expected as 63.
    // With no sense the step keeps its full 127.
    EXPECT_EQ(Play(*sequencer->GetVoiceSender(1), 0.5f, 10).front().velocity, 63);
    data->FindParameter(vmMonoSeqSimpleData::kSenseId)->SetValue(0.0f);
    EXPECT_EQ(Play(*sequencer->GetVoiceSender(1), 0.5f, 10).front().velocity, 127);
}

TEST(CTriggerSender, AJumpOfAlmostNothingCannotHoldUpATick)
{
    auto env = enginetest::MakeInstance(false);
    CTriggerEventList events(1);
    CTriggerEventBlock& list = *events.Back(env->GetBlockClock());
    list.events[0] = {CTriggerEvent::kNoteOn, 0.0f, 1.0f, -1};
    // Going back 1e-30 ms to event 0 leaves both events due again at once, so without a limit a
    // single tick would loop on them.
    list.events[1] = {CTriggerEvent::kJump, 0.0f, 1e-30f, 0};
    list.count = 2;
    // The block is filled in and its count set before it is published to the sender.
    events.Publish(env->GetBlockClock());
    CTriggerSender sender(env.get(), &events);
    sender.NoteOn(1.0f);
    for (int tick = 0; tick < 10; ++tick)
        sender.Tick(); // returns: at most kMaxEventsPerTick events per tick

    // A jump that does not move time back stops the sequence.
    list.events[1].value = 0.0f;
    events.Publish(env->GetBlockClock());
    sender.NoteOn(1.0f);
    sender.Tick();
    EXPECT_FALSE(sender.IsPlaying());
}

TEST_F(SequencerTest, StepRecordsAreBoundedByTheirBytes)
{
    // One snapshot serves all four bad records, because each of them must leave the steps
    // untouched.
    const std::vector<float> before = [this]
    {
        std::vector<float> steps;
        for (int i = 0; i < 32; ++i)
            steps.push_back(data->GetStep(i));
        return steps;
    }();
    auto read = [this](const Bytes& bytes)
    {
        wxMemoryInputStream in(bytes.data(), bytes.size());
        data->ReadFromStream(in);
    };
    auto steps = [this]
    {
        std::vector<float> out;
        for (int i = 0; i < 32; ++i)
            out.push_back(data->GetStep(i));
        return out;
    };

    // Announces 4 steps but carries 3. A record is an int 1, the step count, then one float per
    // step.
    Bytes truncated;
    PutInt(truncated, 1);
    PutInt(truncated, 4);
    for (double v : {0.1, 0.2, 0.3})
        PutFloat(truncated, v);
    // Announces a million steps with a single value behind the count.
    Bytes claims;
    PutInt(claims, 1);
    PutInt(claims, 1000000);
    PutFloat(claims, 0.5);
    Bytes negative;
    PutInt(negative, 1);
    PutInt(negative, -5);
    // The count is right and the first value valid, yet the NaN after it must discard the whole
    // record.
    Bytes notANumber;
    PutInt(notANumber, 1);
    PutInt(notANumber, 2);
    PutFloat(notANumber, 0.5);
    PutFloat(notANumber, NAN);
    for (const Bytes& bytes : {truncated, claims, negative, notANumber})
    {
        read(bytes);
        // The flag reports any refused record, including the negative count and the NaN, not just
        // missing bytes.
        EXPECT_TRUE(data->WasReadShort());
        EXPECT_EQ(steps(), before);
    }

    // 1000 steps that are really there: the first 32 are kept, the rest read past.
    Bytes many;
    PutInt(many, 1);
    PutInt(many, 1000);
    for (int i = 0; i < 1000; ++i)
        PutFloat(many, i < 32 ? 0.25 : 0.75);
    // The surplus steps hold 0.75, so keeping any of them instead of the first 32 would show in
    // the comparison. The flag must also clear again after the refused reads.
    read(many);
    EXPECT_FALSE(data->WasReadShort());
    EXPECT_EQ(steps(), std::vector<float>(32, 0.25f));
}

TEST_F(SequencerTest, ProgramsAndDataFilesCarryTheSteps)
{
    SetSteps({0.9f, -1.0f, 0.0f, 0.4f, 0.3f}, 5, 8, 0.7f, vmMonoSeqSimpleData::kModeOneShot);
    ASSERT_TRUE(sequencer->Copy());
    vmMonoSequencer* other = plugin->GetSequencerMgr()->GetSequencer(3);
    // Paste writes to the sequencer selected by the page, so the page has to be set first.
    plugin->GetSequencerMgr()->FindParameter(vmMonoSequencerMgr::kPageId)->SetValue(3.0f);
    ASSERT_TRUE(plugin->GetSequencerMgr()->Paste());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(other->GetData()->GetStep(i), data->GetStep(i)) << i;
    EXPECT_EQ(other->GetData()->GetValue(vmMonoSeqSimpleData::kDurationId), 0.7f);
    // Three notes and the end make 7 events; an equal count shows that pasting also recompiled the
    // target's events.
    EXPECT_EQ(other->GetEvents().count, sequencer->GetEvents().count);
}

TEST_F(SequencerTest, AdsrTriggeredBySequencerFollowsTheBursts)
{
    CAdsr* adsr = plugin->GetAdsr(0);
    // The shortest attack and release let the level follow each burst closely enough to be tested
    // within its gap.
    adsr->FindParameter(CAdsr::kAttackId)->SetValue(adsr->FindParameter(CAdsr::kAttackId)->GetMinimum());
    adsr->FindParameter(CAdsr::kReleaseId)->SetValue(adsr->FindParameter(CAdsr::kReleaseId)->GetMinimum());
    adsr->FindParameter(CAdsr::kTriggerId)->SetValue(static_cast<float>(sequencer->GetId()));
    adsr->SetInUse(true);
    SetSteps({1.0f, 0.0f, 1.0f, 0.0f}, 4, 16, 0.5f, vmMonoSeqSimpleData::kModeLoop);
    // The mono channel hears the mono sender, started by a MIDI note.
    sequencer->NoteOn(60, 127, true, 0);
    const float* level = adsr->GetMonoOutput();
    std::vector<float> levels;
    for (int tick = 0; tick < 1000; ++tick)
    {
        // The sequencer ticks first, so a note it sends reaches the envelope before that same
        // tick's level is read.
        sequencer->Tick(1);
        adsr->Tick(1);
        levels.push_back(*level);
    }
    // Sounding in the first 60 ms of each 250 ms, silent in the middle of the gap.
    for (int start : {0, 250, 500, 750})
    {
        // Tick numbers serve as milliseconds here. Tick 30 lies inside the 62.5 ms burst and tick
        // 200 well inside the silence that lasts until 250.
        EXPECT_GT(levels[static_cast<std::size_t>(start + 30)], 0.1f) << start;
        EXPECT_LT(levels[static_cast<std::size_t>(start + 200)], 0.01f) << start;
    }
}
