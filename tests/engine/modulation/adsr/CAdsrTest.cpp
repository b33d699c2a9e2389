// The ADSR module and its channels, stepped tick by tick as the voices and the scheduler step them: stage
// times, curves, velocity, note-on modes, the note delay, the trigger seam for sequencers, going out of use,
// and the end report that frees a voice.

#include "engine/modulation/adsr/CAdsr.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/adsr/CAdsrTrigger.h"
#include "engine/modulation/adsr/vmAdsrCurve.h"
#include "engine/voice/CChannelMgr.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/CPolySynthChannel.h"

#include "support/EngineTestSupport.h"
#include "tests/engine/voice/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Drives the envelope module without rendering audio. Most tests share a fixture that holds one
// module and one voice channel: they set parameters, press or release a note on the channel,
// advance tick by tick, and read stage, level and output. Two groups of plain tests check the
// timing and curve functions the stages build on. Fake senders then take the place of MIDI notes
// to check joining and leaving, and a last test puts the module into a real synth, where the end
// of the envelope starts the filter's fade and that fade frees the voice.
constexpr int kVelocityFull = 127;

// Counts the reports of an ended envelope. Tests compare the count with exactly 1 or 0, so a
// channel that reports twice fails as surely as one that stays silent.
class RecordingStateListener : public CChannelStateListener
{
public:
    void OnChannelStateChanged() override { ++reports; }
    int reports = 0;
};

// One ADSR 1 on a bare environment with one voice channel. A tick runs the scheduler (the note delay and
// the mono channel) and steps the voice channel, as a voice does.
class CAdsrTest : public testing::Test
{
protected:
    // The module gets no sequencers (the null argument), so its channels answer to MIDI notes.
    // Creating the channel by hand stands in for the synth, which would otherwise create one per
    // voice.
    CAdsrTest()
    {
        m_pAdsr = new CAdsr(m_pEnv.get(), 51, CAdsr::kLayoutFirst, "1", nullptr, false);
        m_pChannel = m_pAdsr->CreateChannel();
        m_pChannel->SetStateListener(&m_listener);
        // Linear, and a sustain that holds, unless a test says otherwise.
        Set(CAdsr::kTypeId, 0.0f);
        // An infinite fade keeps a held note at its sustain level. With a finite one, tests that
        // hold a note would see the level sink and an extra end report.
        Set(CAdsr::kFadeId, CAdsr::kFadeInfiniteS);
    }

    void Set(int id, float value) { m_pAdsr->SetParameterValue(id, value); }
    // The scheduler runs before the channel steps, so a delayed note that falls due can begin its
    // attack within the same tick. The voice channel is not driven by the scheduler: without the
    // explicit Step its output would stand still.
    void Tick()
    {
        m_pEnv->GetScheduler()->Advance(m_pEnv->GetSampleRateInfo().GetSamplesPerTick());
        m_pChannel->Step();
    }
    // The channel's output after each of n ticks.
    std::vector<float> Run(int ticks)
    {
        std::vector<float> outputs;
        for (int i = 0; i < ticks; ++i)
        {
            Tick();
            outputs.push_back(m_pChannel->GetOutput());
        }
        return outputs;
    }
    // Calls the channel directly, past the MIDI listener, so the mono channel hears nothing of it.
    // The source marks the note as coming from the MIDI input, which matters once a sequencer is
    // the trigger.
    void Press(int velocity = kVelocityFull, bool firstNote = true)
    {
        m_pChannel->NoteOn(60, velocity, firstNote, kMidiSourceInput);
    }
    // With stillHeld true another key is still down, and the channel keeps sustaining.
    void Release(bool stillHeld = false) { m_pChannel->NoteOff(60, stillHeld, 0, 0, kMidiSourceInput); }
    // On ties this is the first maximum, so a plateau yields the tick at which it was reached.
    static int IndexOfMax(const std::vector<float>& values)
    {
        return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
    }

    // Initialised before the constructor body runs, which builds the module on it.
    std::unique_ptr<testsupport::CTestEnv> m_pEnv = testsupport::MakeEnv();
    CAdsr* m_pAdsr = nullptr; // owned by the container manager
    CAdsrChannel* m_pChannel = nullptr;
    RecordingStateListener m_listener;
};

// Short stages step on every tick, longer ones every 2, 5 or 10 ticks with a larger increment. For
// 50 ms the period is 2, so the increment is 44 x 2 / (44.1 x 50) = 0.0399.
TEST(AdsrStageTiming, PeriodsAndIncrementsFollowTheStageTime)
{
    struct Case
    {
        float timeMs;
        bool fade;
        int period;
        // Progress per step, on a scale where 1 completes the stage. A time of 0 gives 1, and 0.5
        // ms would give 1.995 but is limited to 1, so such a stage takes a single step. The fade
        // of 20000 ms gets 0 and so does not advance.
        float increment;
    };
    // 44 samples per tick at 44.1 kHz: increment = 44 x period / (44.1 x time).
    const Case cases[] = {
        {2.0f, false, 1, 0.49887f},    {10.0f, false, 1, 0.099773f},     {50.0f, false, 2, 0.039909f},
        {100.0f, false, 5, 0.049887f}, {2000.0f, false, 10, 0.0049887f}, {0.0f, false, 1, 1.0f},
        {0.5f, false, 1, 1.0f},        {4000.0f, true, 10, 0.0024943f},  {20000.0f, true, 10, 0.0f}};
    for (const Case& c : cases)
    {
        const vmAdsrStageTiming timing = AdsrStageTiming(c.timeMs, 44100.0f, 44, c.fade);
        EXPECT_EQ(timing.periodTicks, c.period) << c.timeMs;
        // The tolerance is relative to the expected value, so the row with increment 0 demands
        // exactly 0.
        EXPECT_NEAR(timing.increment, c.increment, c.increment * 1e-3f) << c.timeMs;
    }
}

// The curves are approximations made of pieces. They are compared with the normalised exponential
// 1 - exp(-kt), divided by its value at t = 1 so that it ends at 1.
TEST(AdsrCurve, EveryTypeRunsFrom0To1AlongItsExponential)
{
    for (int type = 0; type < kAdsrCurveCount; ++type)
    {
        EXPECT_NEAR(AdsrCurve(type, 0.0f), 0.0f, 1e-6f) << type;
        EXPECT_NEAR(AdsrCurve(type, 1.0f), 1.0f, 2e-3f) << type;
        // The steepness grows by 2 per type. Type 0 would make the formula 0 / 0, so its expected
        // value is t itself.
        const double k = 2.0 * type;
        float previous = AdsrCurve(type, 0.0f);
        for (int i = 1; i <= 1000; ++i)
        {
            const float t = static_cast<float>(i) / 1000.0f;
            const float y = AdsrCurve(type, t);
            // Rising (exp(-4) bows up to 0.15 % over 1 near its end; levels are clamped).
            EXPECT_GE(y, previous - 2e-3f) << type << " " << t;
            const double expected = type == 0 ? t : (1.0 - std::exp(-k * t)) / (1.0 - std::exp(-k));
            // Wide enough for straight or bent pieces that deviate between their joins, yet tight
            // enough to notice a type that uses another type's curve.
            EXPECT_NEAR(y, expected, 0.05) << type << " " << t;
            previous = y;
        }
    }
    // A type outside the table falls back to the linear curve.
    EXPECT_FLOAT_EQ(AdsrCurve(17, 0.3f), 0.3f);
}

// A gap between two pieces would make the level jump in the middle of a stage. Types 4 and 5 have
// one row for each of three joins.
TEST(AdsrCurve, PiecesMeetAtTheirBreakpoints)
{
    struct Case
    {
        int type;
        float breakpoint;
        float value; // where both pieces meet
    };
    const Case cases[] = {{1, 0.3897f, 0.6260f},  {2, 0.3332f, 0.7501f},     {3, 0.30675f, 0.8433f},
                          {4, 0.1428f, 0.6812f},  {4, 0.29282618f, 0.9042f}, {4, 0.46052623f, 0.9752f},
                          {5, 0.13925f, 0.7516f}, {5, 0.28431147f, 0.9418f}, {5, 0.443493f, 0.9882f}};
    for (const Case& c : cases)
    {
        const float below = AdsrCurve(c.type, c.breakpoint);
        // The two arguments are neighbouring floats, so the slope adds practically nothing and a
        // larger difference can come only from a gap.
        const float above = AdsrCurve(c.type, std::nextafter(c.breakpoint, 1.0f));
        EXPECT_NEAR(below, above, 2e-3f) << c.type << " " << c.breakpoint;
        EXPECT_NEAR(below, c.value, 2e-3f) << c.type << " " << c.breakpoint;
    }
}

// Walks one note through its whole life. Each run is a little longer than its stage, because the
// output trails the stage steps and the last step need not fall exactly on the set time.
TEST_F(CAdsrTest, StagesPassAttackDecaySustainReleaseInTheirTimes)
{
    Set(CAdsr::kAttackId, 100.0f);
    Set(CAdsr::kDecayId, 200.0f);
    Set(CAdsr::kSustainId, 0.5f);
    Set(CAdsr::kReleaseId, 300.0f);
    Press();
    EXPECT_EQ(m_pChannel->GetStage(), CAdsrChannel::kStageAttack);

    // A tick is 44 samples, 0.998 ms: stage times in ticks are about their times in ms.
    const std::vector<float> attack = Run(100);
    // Not yet 1 after 100 ticks: the stage steps every 5 ticks and the output ramps towards each
    // new level.
    EXPECT_GT(attack.back(), 0.9f);
    EXPECT_LE(*std::max_element(attack.begin(), attack.end()), 1.0f);
    const std::vector<float> decay = Run(250);
    EXPECT_NEAR(decay.back(), 0.5f, 1e-4f);
    EXPECT_EQ(m_pChannel->GetStage(), CAdsrChannel::kStageSustain);
    // The decay reaches the sustain level near its 200 ms.
    const auto reached = std::find_if(decay.begin(), decay.end(), [](float v) { return v < 0.51f; });
    // The linear decay from 1 to 0.5 crosses 0.51 after 98 % of its time, about 196 ms, well
    // inside the tolerance.
    EXPECT_NEAR(static_cast<double>(reached - decay.begin()), 200.0, 20.0);

    Release();
    EXPECT_EQ(m_pChannel->GetStage(), CAdsrChannel::kStageRelease);
    const std::vector<float> release = Run(320);
    // Searches for exactly 0, so the release must land on silence and not merely come close.
    const auto silent = std::find(release.begin(), release.end(), 0.0f);
    ASSERT_NE(silent, release.end());
    EXPECT_NEAR(static_cast<double>(silent - release.begin()), 300.0, 20.0);
    // The linear release is half way at half its time.
    EXPECT_NEAR(release[150], 0.25f, 0.03f);
    EXPECT_EQ(m_listener.reports, 1);
    // The extra ticks let the ended channel move on to idle. That change must not be reported as a
    // second end.
    Run(30);
    EXPECT_EQ(m_pChannel->GetStage(), CAdsrChannel::kStageIdle);
    EXPECT_EQ(m_listener.reports, 1);
}

TEST_F(CAdsrTest, LongAttackPeaksAtItsTimeAndTheOutputMovesInRampsOfTenTicks)
{
    Set(CAdsr::kAttackId, 2000.0f);
    // With no sustain the level falls again after the attack, so the maximum marks the end of the
    // attack and nothing later.
    Set(CAdsr::kSustainId, 0.0f);
    Press();
    EXPECT_EQ(m_pChannel->GetPeriodTicks(), 10);
    const std::vector<float> outputs = Run(2100);
    const int peakTick = IndexOfMax(outputs);
    EXPECT_NEAR(peakTick * 44.0 / 44.1, 2005.0, 10.0);
    EXPECT_GT(outputs[static_cast<size_t>(peakTick)], 0.99f);
    // Between two stage steps the output moves by equal amounts.
    const float step = outputs[1005] - outputs[1004];
    EXPECT_GT(step, 0.0f);
    // The loop stays inside one ramp of ten ticks. A stage step adds about 0.005, hence about
    // 0.0005 per tick; the difference across a ramp boundary is left out because the slope may
    // change there.
    for (int i = 1001; i < 1010; ++i)
        EXPECT_NEAR(outputs[static_cast<size_t>(i)] - outputs[static_cast<size_t>(i - 1)], step, 1e-5f) << i;
}

// The peak is 1 - sense x (1 - (velocity - 1) / 126). Velocity 64 with sense 0.4 gives 1 - 0.4 x
// 0.5 = 0.8. Velocity 0 would fall just below zero and is held at 0.
TEST_F(CAdsrTest, VelocityAndSenseSetThePeakAndTheSustainFollowsIt)
{
    struct Case
    {
        int velocity;
        float sense;
        float peak;
    };
    const Case cases[] = {{127, 1.0f, 1.0f}, {1, 1.0f, 0.0f},  {1, 0.5f, 0.5f},
                          {64, 1.0f, 0.5f},  {64, 0.4f, 0.8f}, {0, 1.0f, 0.0f}};
    Set(CAdsr::kAttackId, 2.0f);
    Set(CAdsr::kDecayId, 10.0f);
    Set(CAdsr::kSustainId, 0.3f);
    for (const Case& c : cases)
    {
        // A retrigger rises from the current level, so each case first goes back to silence;
        // otherwise the sustain of the previous case would leak into a quieter one.
        m_pChannel->AllNotesOff();
        Set(CAdsr::kSenseId, c.sense);
        Press(c.velocity);
        // The peak is known as soon as the note is on, before any tick, so the sense has to be set
        // first.
        EXPECT_NEAR(m_pChannel->GetPeak(), c.peak, 1e-6f) << c.velocity << " " << c.sense;
        const std::vector<float> outputs = Run(40);
        EXPECT_NEAR(*std::max_element(outputs.begin(), outputs.end()), c.peak, 0.02f);
        // Sustain 0.3 of the peak (0.8 decays to 0.24).
        EXPECT_NEAR(outputs.back(), 0.3f * c.peak, 1e-4f) << c.velocity << " " << c.sense;
    }
}

TEST_F(CAdsrTest, FadeEndsAHeldNoteUnlessItIsInfinite)
{
    Set(CAdsr::kAttackId, 2.0f);
    Set(CAdsr::kDecayId, 10.0f);
    Set(CAdsr::kSustainId, 0.6f);
    Set(CAdsr::kFadeId, CAdsr::kFadeInfiniteS);
    Press();
    // About three seconds, far longer than the finite fade tested next.
    EXPECT_NEAR(Run(3000).back(), 0.6f, 1e-4f);
    EXPECT_EQ(m_listener.reports, 0);

    m_pChannel->AllNotesOff();
    // The fade is set in seconds, unlike the other stage times, which are in milliseconds.
    Set(CAdsr::kFadeId, 0.5f);
    Press();
    const std::vector<float> outputs = Run(600);
    EXPECT_EQ(outputs.back(), 0.0f);
    EXPECT_EQ(m_listener.reports, 1);
    // Half way through the fade the linear fade is at half the sustain level.
    EXPECT_NEAR(outputs[20 + 250], 0.3f, 0.04f);
}

// Letting go of one key while another is held must not start the release; only the last key does.
TEST_F(CAdsrTest, ReleaseWaitsWhileOtherNotesAreHeld)
{
    Set(CAdsr::kAttackId, 2.0f);
    Set(CAdsr::kDecayId, 10.0f);
    Set(CAdsr::kSustainId, 0.5f);
    Press();
    Run(50);
    Release(true);
    EXPECT_NEAR(Run(100).back(), 0.5f, 1e-4f);
    Release(false);
    // No release time is set here, so the 300 ticks have to outlast the default one.
    EXPECT_EQ(Run(300).back(), 0.0f);
}

// The first-note mode depends on the flag passed with the note, while the other two ignore it: one
// restarts even on a later note, the other refuses even a first one.
TEST_F(CAdsrTest, NoteOnModesChooseWhichNotesRestartTheEnvelope)
{
    struct Case
    {
        int mode;
        bool firstNote;
        bool triggers;
    };
    const Case cases[] = {{CAdsrSettings::kNoteOnFirst, true, true},
                          {CAdsrSettings::kNoteOnFirst, false, false},
                          {CAdsrSettings::kNoteOnAll, false, true},
                          {CAdsrSettings::kNoteOnNone, true, false}};
    for (const Case& c : cases)
    {
        // Returns the channel to idle, so an attack stage seen afterwards can come only from this
        // case's note.
        m_pChannel->AllNotesOff();
        Set(CAdsr::kNoteOnId, static_cast<float>(c.mode));
        Press(kVelocityFull, c.firstNote);
        EXPECT_EQ(m_pChannel->GetStage() == CAdsrChannel::kStageAttack, c.triggers) << c.mode << c.firstNote;
    }
}

TEST_F(CAdsrTest, ANoteWithoutDelayStartsItsAttackAtOnceAndADelayedOneAfterTheDelay)
{
    // The note delay hands a note back inside the trigger when the delay is 0: the attack must stand.
    Press();
    EXPECT_EQ(m_pChannel->GetStage(), CAdsrChannel::kStageAttack);
    Run(5);
    EXPECT_GT(m_pChannel->GetOutput(), 0.0f);

    m_pChannel->AllNotesOff();
    Set(CAdsr::kDelayId, 30.0f);
    Press();
    // The stage changes at once, but the output stays at 0 until the scheduler hands the note
    // back.
    EXPECT_EQ(m_pChannel->GetStage(), CAdsrChannel::kStageDelayed);
    const std::vector<float> outputs = Run(60);
    const auto start = std::find_if(outputs.begin(), outputs.end(), [](float v) { return v > 0.0f; });
    ASSERT_NE(start, outputs.end());
    // 30 ms are 30.07 ticks of 0.998 ms, and the output starts to move with the step after that.
    EXPECT_NEAR(static_cast<double>(start - outputs.begin()), 31.0, 3.0);

    // A new note while one is delayed drops the delayed one: one attack, after the new note's delay.
    m_pChannel->AllNotesOff();
    Press();
    // Stops 20 ticks into the 30 ms delay. Had the first note survived, sound would begin about 10
    // ticks into the next run instead of 31.
    Run(20);
    Press();
    const std::vector<float> again = Run(40);
    const auto restart = std::find_if(again.begin(), again.end(), [](float v) { return v > 0.0f; });
    EXPECT_NEAR(static_cast<double>(restart - again.begin()), 31.0, 3.0);
}

TEST_F(CAdsrTest, ARetriggerRisesFromTheCurrentLevel)
{
    Set(CAdsr::kAttackId, 100.0f);
    Press();
    Run(50);
    const float level = m_pChannel->GetLevel();
    // Makes sure there is a level to lose: half way through the attack it is near 0.5, so a
    // restart from 0 would show.
    ASSERT_GT(level, 0.3f);
    Press();
    Tick();
    EXPECT_EQ(m_pChannel->GetStage(), CAdsrChannel::kStageAttack);
    // Equality is allowed because a 100 ms attack steps every 5 ticks, and one tick need not raise
    // the level.
    EXPECT_GE(m_pChannel->GetLevel(), level);
}

// Going out of use freezes the channel where it stands: neither a release nor a new note moves it,
// and the module's parameters are disabled until it is used again.
TEST_F(CAdsrTest, OutOfUseChannelsIgnoreNotesAndHoldTheirOutput)
{
    Set(CAdsr::kAttackId, 100.0f);
    Press();
    Run(30);
    const float held = m_pChannel->GetOutput();
    m_pAdsr->SetInUse(false);
    EXPECT_FALSE(m_pAdsr->FindParameter(CAdsr::kAttackId)->IsEnabled());
    Release();
    // Had the release been taken, 50 ticks would have moved the output away from the held value.
    EXPECT_EQ(Run(50).back(), held);
    m_pChannel->AllNotesOff();
    Press();
    EXPECT_EQ(m_pChannel->GetStage(), CAdsrChannel::kStageIdle);
    m_pAdsr->SetInUse(true);
    Press();
    EXPECT_EQ(m_pChannel->GetStage(), CAdsrChannel::kStageAttack);
}

// Sends the note through the MIDI listener and advances the scheduler alone. The voice channel is
// not stepped, so the level found here comes from the mono channel.
TEST_F(CAdsrTest, TheMonoChannelFollowsTheMidiInputAndPublishesTheMonoSource)
{
    Set(CAdsr::kAttackId, 10.0f);
    // Sending only queues the note; it has to be merged and then dispatched before the module
    // hears it.
    m_pEnv->GetMidi()->SendNoteOn(60, 127);
    m_pEnv->GetMidi()->MergeQueuedEvents();
    m_pEnv->GetMidi()->DispatchEvents(0);
    for (int i = 0; i < 30; ++i)
        m_pEnv->GetScheduler()->Advance(44);
    EXPECT_GT(m_pAdsr->GetMonoChannel()->GetOutput(), 0.5f);
    // Compares addresses, not values: the module publishes where the channel keeps its output, so
    // a reader that stored the pointer follows every later change.
    EXPECT_EQ(m_pAdsr->GetMonoOutput(), m_pAdsr->GetMonoChannel()->GetOutputPtr());
    EXPECT_EQ(m_pAdsr->GetOutput(0), m_pChannel->GetOutputPtr());
    EXPECT_TRUE(m_pAdsr->IsPolyphonic());
}

// The tick is a whole number of samples, so the increment depends slightly on the rate: 44 / 441 =
// 0.09977 at 44.1 kHz against exactly 0.1 at 96 kHz.
TEST_F(CAdsrTest, ANewSampleRateRecomputesTheIncrements)
{
    Set(CAdsr::kAttackId, 10.0f);
    const float before = m_pAdsr->GetSettings().increment[kAdsrAttack].load();
    testsupport::ApplySampleRate(*m_pEnv, 96000.0f);
    // 96 samples per tick: 96 / (96 x 10).
    EXPECT_NEAR(m_pAdsr->GetSettings().increment[kAdsrAttack].load(), 0.1f, 1e-5f);
    EXPECT_NE(before, m_pAdsr->GetSettings().increment[kAdsrAttack].load());
}

TEST_F(CAdsrTest, AStoredTriggerOf2NamesThisAdsrsOwnSequencer)
{
    CParameter* pTrigger = m_pAdsr->FindParameter(CAdsr::kTriggerId);
    // The conversion applies to the trigger parameter and the value 2 alone: a 1 stays as it is,
    // and so does a 2 stored for the curve type.
    EXPECT_EQ(m_pAdsr->ConvertProgramValue(2.0f, pTrigger, 200), 13066.0f);
    EXPECT_EQ(m_pAdsr->ConvertProgramValue(1.0f, pTrigger, 200), 1.0f);
    EXPECT_EQ(m_pAdsr->ConvertProgramValue(2.0f, m_pAdsr->FindParameter(CAdsr::kTypeId), 200), 2.0f);
    // The sequencers' ids are choices even before the sequencers exist.
    pTrigger->SetValue(13066.0f);
    EXPECT_FALSE(pTrigger->HasRangeError());
}

// Stand-ins for the step sequencers: each sender keeps its targets and can send them notes.
class FakeSender : public CAdsrTriggerSender
{
public:
    // Keeps duplicates, so the size checks also catch a channel that joins twice.
    bool AddTarget(CMidiControllable* pTarget) override
    {
        targets.push_back(pTarget);
        return true;
    }
    // Removing a target that is not in the list does nothing.
    void RemoveTarget(CMidiControllable* pTarget) override
    {
        targets.erase(std::remove(targets.begin(), targets.end(), pTarget), targets.end());
    }
    bool IsPlaying() const override { return playing; }
    // Sends to the targets as a sequencer would, marked with the trigger source by which a channel
    // tells these notes from the MIDI input's. Targets must not join or leave during the call,
    // since the loop walks the list itself.
    void Send(bool on)
    {
        for (CMidiControllable* pTarget : targets)
        {
            if (on)
                pTarget->NoteOn(48, 127, true, kMidiSourceTriggerSender);
            else
                pTarget->NoteOff(48, false, 0, 0, kMidiSourceTriggerSender);
        }
    }
    std::vector<CMidiControllable*> targets;
    bool playing = false;
};

// Offers two sequencers, each with one sender for the mono channel and one for voice 0. The
// senders live inside this object, so it has to outlive every module that has joined them.
class FakeSequencers : public CAdsrTriggerSenders
{
public:
    void FillSequencerList(CParamOptionList& list, const std::string& prefix) const override
    {
        list.AddSeparator();
        list.Add(13066, "Seq 1", prefix + "1");
        list.Add(13322, "Seq 2", prefix + "2");
    }
    CAdsrTriggerSender* GetMonoSender(int id) override { return &mono[Index(id)]; }
    // Voices other than 0 get null, as there is one voice channel to serve.
    CAdsrTriggerSender* GetVoiceSender(int id, int voice) override
    {
        return voice == 0 ? &voices[Index(id)] : nullptr;
    }
    // Any id other than 13322 maps to the first sequencer.
    static int Index(int id) { return id == 13322 ? 1 : 0; }
    FakeSender mono[2];
    FakeSender voices[2];
};

// Checks both directions of the switch: with a sequencer chosen, MIDI notes neither start nor
// release the envelope, and with MIDI chosen again they do.
TEST_F(CAdsrTest, ASequencerTriggerReplacesTheMidiNotes)
{
    FakeSequencers sequencers;
    auto* pAdsr = new CAdsr(m_pEnv.get(), 52, CAdsr::kLayoutOther, "2", &sequencers, false);
    CAdsrChannel* pChannel = pAdsr->CreateChannel();
    // One parameter change moves the voice channel and the mono channel together, each to its own
    // sender.
    pAdsr->SetParameterValue(CAdsr::kTriggerId, 13322.0f);
    EXPECT_EQ(sequencers.voices[1].targets.size(), 1u);
    EXPECT_EQ(sequencers.mono[1].targets.size(), 1u);

    pChannel->NoteOn(60, 127, true, kMidiSourceInput);
    EXPECT_EQ(pChannel->GetStage(), CAdsrChannel::kStageIdle);
    sequencers.voices[1].Send(true);
    EXPECT_EQ(pChannel->GetStage(), CAdsrChannel::kStageAttack);
    // The key's release must not cut short a note that the sequencer started.
    pChannel->NoteOff(60, false, 0, 0, kMidiSourceInput);
    EXPECT_EQ(pChannel->GetStage(), CAdsrChannel::kStageAttack);
    sequencers.voices[1].Send(false);
    EXPECT_EQ(pChannel->GetStage(), CAdsrChannel::kStageRelease);

    // Back to the MIDI notes: the channels leave the sender.
    pAdsr->SetParameterValue(CAdsr::kTriggerId, static_cast<float>(CAdsr::kTriggerMidi));
    EXPECT_TRUE(sequencers.voices[1].targets.empty());
    EXPECT_TRUE(sequencers.mono[1].targets.empty());
    pChannel->AllNotesOff();
    pChannel->NoteOn(60, 127, true, kMidiSourceInput);
    EXPECT_EQ(pChannel->GetStage(), CAdsrChannel::kStageAttack);

    // A channel created later joins the sender in force; deleting the module leaves every sender.
    pAdsr->SetParameterValue(CAdsr::kTriggerId, 13066.0f);
    EXPECT_EQ(sequencers.voices[0].targets.size(), 1u);
    // Deleted by hand while the senders still exist, to show that destruction takes both channels
    // off their lists; a sender would otherwise keep pointers to deleted channels.
    delete pAdsr;
    EXPECT_TRUE(sequencers.voices[0].targets.empty());
    EXPECT_TRUE(sequencers.mono[0].targets.empty());
}

// The voices with real ADSRs: oscillator 1 gated by ADSR 1, which frees its voice when it ends.
TEST(CAdsrVoices, AVoiceIsFreedWhenItsGatingEnvelopeHasEnded)
{
    auto pEnv = testsupport::MakeEnv();
    voicetest::Log log;
    voicetest::FakeOscillatorModule osc(pEnv.get(), log, 0, 0.0f, 1.0f);
    voicetest::FakeFilterModule filter(log, "vcf", 0);
    auto* pAdsr = new CAdsr(pEnv.get(), 51, CAdsr::kLayoutFirst, "1", nullptr, false);
    pAdsr->SetParameterValue(CAdsr::kAttackId, 2.0f);
    pAdsr->SetParameterValue(CAdsr::kDecayId, 10.0f);
    pAdsr->SetParameterValue(CAdsr::kReleaseId, 50.0f);
    CPolySynthModules modules;
    modules.oscillators.Add(&osc);
    modules.filters.Add(&filter);
    modules.adsrs.Add(pAdsr);
    // The synth comes after the modules it points to, so it is also destroyed before the fake
    // oscillator and filter.
    CPolySynth synth(pEnv.get(), -1, modules);

    pEnv->GetMidi()->SendNoteOn(60, 100);
    pEnv->GetMidi()->MergeQueuedEvents();
    pEnv->GetMidi()->DispatchEvents(0);
    // The voice is chosen by the allocator, so its index is used to find the matching filter and
    // envelope channels.
    auto& voice = *static_cast<CPolySynthChannel*>(synth.GetChannelMgr().GetLastChannel());
    EXPECT_EQ(voice.GetAdsrsInUse(), 1);
    voicetest::FakeFilterChannel& filterChannel = filter.Channel(voice.GetVoice());
    CAdsrChannel& adsr = *pAdsr->GetChannel(voice.GetVoice());
    for (int i = 0; i < 100; ++i)
        synth.ProcessVoices();
    EXPECT_GT(adsr.GetOutput(), 0.2f);
    pEnv->GetMidi()->SendNoteOff(60);
    pEnv->GetMidi()->MergeQueuedEvents();
    pEnv->GetMidi()->DispatchEvents(0);
    int ticks = 0;
    // Counts the ticks from the release to the filter's fade. The limit keeps the loop finite if
    // the envelope's end is not passed on.
    while (!filterChannel.m_fading && ticks < 200)
    {
        synth.ProcessVoices();
        ++ticks;
    }
    // The release of about 50 ms has ended: the filter fades out, and the voice is free when it reports.
    EXPECT_NEAR(ticks, 50, 6);
    EXPECT_EQ(adsr.GetStage(), CAdsrChannel::kStageEnd);
    // The end of the envelope alone does not free the voice: it stays taken while the filter
    // fades, so that a new note cannot claim it before the sound is gone.
    EXPECT_FALSE(voice.IsFree());
    filterChannel.EndFade();
    EXPECT_TRUE(voice.IsFree());
}
} // namespace
