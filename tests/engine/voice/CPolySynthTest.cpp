// The voice manager and its voices: allocation, stealing, single-voice legato, the pitch-wheel run modes,
// voice end through envelopes and filter fade-outs (all notes off silences the filters at once), re-wiring,
// and changes from other threads.

#include "engine/voice/CPolySynth.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/voice/CChannelMgr.h"
#include "engine/voice/CPolySynthChannel.h"

#include "support/EngineTestSupport.h"
#include "tests/engine/voice/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace voicetest;

namespace
{
// One voice manager on a bare environment, so that every note reaches only the voices under test.
// Oscillator 1 is gated by ADSR 1 and routed through one filter.
class CPolySynthTest : public testing::Test
{
protected:
    CPolySynthTest()
    {
        m_modules.pKeyboard = &m_keyboard;
        m_modules.oscillators.Add(&m_osc);
        m_modules.filters.Add(&m_filter);
        m_modules.sequencers.Add(&m_sequencer);
        m_modules.adsrs.Add(&m_adsr1);
        m_modules.adsrs.Add(&m_adsr2);
        m_modules.envelopes.Add(&m_envelope);
        m_modules.randomSources.Add(&m_random);
        m_pSynth = std::make_unique<CPolySynth>(m_pEnv.get(), -1, m_modules);
    }

    CChannelMgr& Mgr() { return m_pSynth->GetChannelMgr(); }
    CPolySynthChannel& Voice(int index) { return *m_pSynth->GetVoice(index); }

    // Notes go through the MIDI input, which keeps the held keys and names the newest one on release.
    void Dispatch()
    {
        m_pEnv->GetMidi()->MergeQueuedEvents();
        m_pEnv->GetMidi()->DispatchEvents(0);
    }
    // Returns the voice that took the note.
    int Press(int note)
    {
        m_pEnv->GetMidi()->SendNoteOn(note, 100);
        Dispatch();
        return static_cast<CPolySynthChannel*>(Mgr().GetLastChannel())->GetVoice();
    }
    void Release(int note)
    {
        m_pEnv->GetMidi()->SendNoteOff(note);
        Dispatch();
    }
    // Keys are written as +note (press) and -note (release).
    std::vector<int> Play(const std::vector<int>& keys)
    {
        std::vector<int> voices;
        for (int key : keys)
        {
            if (key > 0)
                voices.push_back(Press(key));
            else
                Release(-key);
        }
        return voices;
    }
    std::vector<int> ActiveVoices()
    {
        std::vector<int> voices;
        for (CChannel* p = Mgr().GetFirstActive(); p != nullptr; p = p->GetNext())
            voices.push_back(static_cast<CPolySynthChannel*>(p)->GetVoice());
        return voices;
    }
    int Count(const std::string& entry) const
    {
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), entry));
    }

    std::unique_ptr<testsupport::CTestEnv> m_pEnv = enginetest::MakeInstance(true);
    Log m_log;
    FakeOscillatorModule m_osc{m_pEnv.get(), m_log, 0, 0.0f, 1.0f};
    FakeFilterModule m_filter{m_log, "filter", 0};
    FakeSequencerModule m_sequencer{m_log, "seq", 0};
    FakeAdsrModule m_adsr1{m_log, "adsr", 0};
    FakeAdsrModule m_adsr2{m_log, "adsr", 1};
    FakeEnvelopeModule m_envelope{m_log, "env", 0};
    FakeKeyboardModule m_keyboard{m_log, "key", 0};
    FakeRandomModule m_random{m_log, "rnd", 0};
    CPolySynthModules m_modules;
    std::unique_ptr<CPolySynth> m_pSynth;
};
} // namespace

TEST_F(CPolySynthTest, AllocationScenarios)
{
    struct Case
    {
        const char* name;
        int voices;
        std::vector<int> keys;
        std::vector<int> expectedVoices; // the voice of each press, in order
    };
    const Case cases[] = {
        {"the cursor moves before the first note", 16, {+60}, {1}},
        {"round robin over free voices", 16, {+60, +62, +64}, {1, 2, 3}},
        {"a released voice still sounds and is passed over", 16, {+60, -60, +62}, {1, 2}},
        {"the ninth of 8 held keys steals the voice after the last allocated",
         8,
         {+60, +61, +62, +63, +64, +65, +66, +67, +68},
         {1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {"stealing goes on round robin",
         8,
         {+60, +61, +62, +63, +64, +65, +66, +67, +68, +69},
         {1, 2, 3, 4, 5, 6, 7, 0, 1, 2}},
        {"a free voice beats stealing", 3, {+60, +61, +62, +63}, {1, 2, 0, 1}},
        {"a single voice takes every note", 1, {+60, +64, -64, +67}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pSynth = std::make_unique<CPolySynth>(m_pEnv.get(), -1, m_modules);
        m_pSynth->SetVoiceCount(c.voices);
        EXPECT_EQ(Play(c.keys), c.expectedVoices);
        for (int key : c.keys)
            Release(std::abs(key));
    }
}

TEST_F(CPolySynthTest, AVoiceTakesItsChannelsInOrderAndTellsThemWhetherItWasSounding)
{
    Press(60);
    const Log expected = {"v1 key0 on 60 100",    "v1 seq0 on 0.787", "v1 adsr0 alloff",     "v1 adsr0 on 60",
                          "v1 adsr1 alloff",      "v1 adsr1 on 60",   "v1 env0 on 60 fresh", "v1 rnd0 next",
                          "v1 osc0 on 262 fresh", "v1 filter0 on 60"};
    EXPECT_EQ(m_log, expected);

    // A stolen voice goes on from where it is: no all-notes-off to its envelopes, no fresh start.
    m_pSynth->SetVoiceCount(2);
    Play({+60, +62});
    m_log.clear();
    EXPECT_EQ(Press(64), 0);
    EXPECT_EQ(Count("v0 adsr0 alloff"), 0);
    EXPECT_EQ(Count("v0 osc0 on 330 sounding"), 1);
    EXPECT_EQ(Count("v0 env0 on 64"), 1);
}

TEST_F(CPolySynthTest, SingleVoiceLegatoReturnsToTheHeldKeyWithoutANewAttack)
{
    m_pSynth->SetVoiceCount(1);
    Play({+60, +64});
    m_log.clear();
    Release(64);
    EXPECT_EQ(Voice(0).GetNote(), 60);
    EXPECT_TRUE(Voice(0).IsPlaying());
    EXPECT_EQ(Count("v0 osc0 glide 330>262"), 1) << "glides from the released key to the held one";
    EXPECT_EQ(Count("v0 adsr0 off 64 held"), 1);
    for (const std::string& entry : m_log)
        EXPECT_EQ(entry.find(" on "), std::string::npos) << "no new attack: " << entry;

    // Releasing a key that is not the voice's note changes nothing.
    Play({+67, -60});
    EXPECT_EQ(Voice(0).GetNote(), 67);
    EXPECT_TRUE(Voice(0).IsPlaying());
    Release(67);
    EXPECT_EQ(Voice(0).GetState(), CHANNEL_RELEASED);
}

TEST_F(CPolySynthTest, WheelRunModesChooseTheVoicesThatBend)
{
    struct Case
    {
        int mode;
        std::vector<bool> expected; // the voices of three keys after the first is released
    };
    const Case cases[] = {
        {RUN_MODE_ANY, {true, true, true}},
        {RUN_MODE_NOTE_ON, {false, true, true}},
        {RUN_MODE_LAST, {false, false, true}},
        {7, {true, true, true}}, // an unknown mode bends every sounding voice
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_pSynth->SetVoiceCount(16); // all notes off
        m_pSynth->SetRunMode(c.mode);
        const std::vector<int> voices = Play({+60, +62, +64, -60});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m_osc.Channel(voices[i]).m_wheel, c.expected[i]) << voices[i];
        EXPECT_FALSE(m_osc.Channel((voices[2] + 1) % 16).m_wheel) << "a free voice never bends";
        Play({-62, -64});
    }
}

TEST_F(CPolySynthTest, AVoiceEndsWhenItsGatingEnvelopeHasEndedAndItsFiltersHaveFadedOut)
{
    Play({+60, -60});
    ASSERT_EQ(ActiveVoices(), std::vector<int>{1});
    EXPECT_EQ(Voice(1).GetAdsrsInUse(), 1);
    m_adsr2.Channel(1).EndRelease(); // not gating: ignored
    EXPECT_FALSE(m_filter.Channel(1).m_fading);
    m_adsr1.Channel(1).EndRelease();
    EXPECT_TRUE(m_filter.Channel(1).m_fading);
    EXPECT_EQ(ActiveVoices(), std::vector<int>{1}) << "still rendered while the filter fades";
    m_filter.Channel(1).EndFade();
    EXPECT_TRUE(Voice(1).IsFree());
    EXPECT_TRUE(ActiveVoices().empty());

    // A voice taken by a new note while its filter fades out plays on when the late report arrives.
    m_pSynth->SetVoiceCount(1);
    Play({+62, -62});
    m_adsr1.Channel(0).EndRelease();
    ASSERT_TRUE(m_filter.Channel(0).m_fading);
    Press(64);
    m_filter.Channel(0).EndFade();
    EXPECT_TRUE(Voice(0).IsPlaying());
    EXPECT_EQ(ActiveVoices(), std::vector<int>{0});

    // All notes off waits for no fade: the voice's filters forget what they rang with, or it would sound
    // again at the voice's next note.
    Release(64);
    m_adsr1.Channel(0).EndRelease();
    ASSERT_TRUE(m_filter.Channel(0).m_fading);
    const int silencedBefore = Count("v0 filter0 silence");
    m_pEnv->GetMidi()->AllNotesOff();
    EXPECT_TRUE(Voice(0).IsFree());
    EXPECT_FALSE(m_filter.Channel(0).m_fading);
    EXPECT_EQ(Count("v0 filter0 silence"), silencedBefore + 1);
}

TEST_F(CPolySynthTest, AVoiceThatEndsWhileRenderingLetsTheLaterVoicesRenderThatTick)
{
    // The active list is rebuilt while the block walks it: the voice that ends must still lead the walk
    // to the voices after it.
    Play({+60, +62, +64, -60, -62, -64});
    ASSERT_EQ(ActiveVoices(), (std::vector<int>{1, 2, 3}));
    for (int voice : {1, 2})
    {
        m_adsr1.Channel(voice).m_endAtNextStep = true;
        m_filter.Channel(voice).m_silentAlready = true;
    }
    m_pSynth->ProcessVoices();
    for (int voice : {1, 2, 3})
        EXPECT_EQ(m_osc.Channel(voice).m_ticks, 1) << voice;
    EXPECT_TRUE(Voice(1).IsFree());
    EXPECT_TRUE(Voice(2).IsFree());
    EXPECT_EQ(ActiveVoices(), std::vector<int>{3});
    m_pSynth->ProcessVoices();
    EXPECT_EQ(m_osc.Channel(3).m_ticks, 2);
    EXPECT_EQ(m_osc.Channel(1).m_ticks, 1) << "a free voice no longer renders";
}

TEST_F(CPolySynthTest, WithoutAGatingEnvelopeAVoiceEndsOnlyByAllNotesOffOrStealing)
{
    m_osc.GetAdsrParameter()->SetValue(-1.0f); // " --- "
    EXPECT_EQ(Voice(0).GetAdsrsInUse(), 0);
    EXPECT_EQ(m_osc.Channel(0).m_pAdsr, nullptr);
    m_pSynth->SetVoiceCount(2);
    Play({+60, -60, +62, -62});
    m_adsr1.Channel(1).EndRelease();
    EXPECT_EQ(ActiveVoices(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Press(64), 1) << "stolen";
    m_pEnv->GetMidi()->AllNotesOff();
    EXPECT_TRUE(ActiveVoices().empty());
    EXPECT_TRUE(Voice(1).IsFree());
}

TEST_F(CPolySynthTest, ReWiringLinksOscillatorsToTheirAdsrAndSilencesEveryVoice)
{
    EXPECT_EQ(m_osc.Channel(5).m_pAdsr, &m_adsr1.Channel(5));
    EXPECT_EQ(m_adsr1.Channel(5).GetStateListener(), &Voice(5));
    EXPECT_EQ(m_osc.Channel(5).m_pNext, &m_osc.Channel(6)) << "the oscillator's voice channels form a chain";
    EXPECT_EQ(m_osc.Channel(15).m_pNext, nullptr);
    Play({+60, +62});
    m_log.clear();
    m_osc.GetAdsrParameter()->SetValue(1.0f);
    EXPECT_EQ(m_osc.Channel(5).m_pAdsr, &m_adsr2.Channel(5));
    EXPECT_EQ(m_adsr1.Channel(5).GetStateListener(), nullptr);
    EXPECT_EQ(m_adsr2.Channel(5).GetStateListener(), &Voice(5));
    EXPECT_TRUE(ActiveVoices().empty());
    EXPECT_EQ(Count("v1 osc0 clear"), 1);

    // An oscillator that is off gates nothing.
    m_osc.GetOnOffParameter()->SetValue(0.0f);
    EXPECT_EQ(Voice(5).GetAdsrsInUse(), 0);
    EXPECT_EQ(m_adsr2.Channel(5).GetStateListener(), nullptr);
}

TEST_F(CPolySynthTest, ReducingTheVoiceCountWhilePlayingStrandsNoNoteAndWrapsTheCursor)
{
    std::vector<int> keys;
    for (int note = 40; note < 52; ++note)
        keys.push_back(note);
    for (int note : keys)
        Press(note);
    ASSERT_EQ(Mgr().GetCursor(), 12);
    m_pSynth->SetVoiceCount(4);
    EXPECT_TRUE(ActiveVoices().empty());
    EXPECT_LT(Mgr().GetCursor(), 4);
    for (int voice = 0; voice < 16; ++voice)
        EXPECT_TRUE(Voice(voice).IsFree()) << voice;

    // New notes use the first four voices only; the old keys' releases find nothing and do no harm.
    std::vector<int> taken;
    for (int note = 60; note < 66; ++note)
        taken.push_back(Press(note));
    for (int voice : taken)
        EXPECT_LT(voice, 4);
    for (int note : keys)
        Release(note);
    for (int note = 60; note < 66; ++note)
        Release(note);
    for (int voice = 0; voice < 4; ++voice)
        EXPECT_FALSE(Voice(voice).IsPlaying()) << voice;
    for (int voice = 0; voice < 4; ++voice)
    {
        m_adsr1.Channel(voice).EndRelease();
        m_filter.Channel(voice).EndFade();
    }
    EXPECT_TRUE(ActiveVoices().empty());
    EXPECT_NE(enginetest::CurrentLog(*m_pEnv).find("CChannelMgr::NoteOff(40): no channel assigned!"),
              std::string::npos);
}

TEST_F(CPolySynthTest, VoiceCountIsClampedToTheVoicesPresent)
{
    for (int count : {-3, 0, 1, 9, 16, 17, 1000})
    {
        m_pSynth->SetVoiceCount(count);
        EXPECT_EQ(Mgr().GetChannelCount(), std::clamp(count, 1, 16)) << count;
    }
}

TEST_F(CPolySynthTest, WhileBlockedNothingPlaysAndNothingRenders)
{
    Press(60);
    Mgr().SetBlocked(true);
    Press(62);
    Release(60);
    EXPECT_FALSE(Mgr().AllNotesOff());
    m_pSynth->ProcessVoices();
    EXPECT_EQ(m_osc.Channel(1).m_ticks, 0);
    EXPECT_TRUE(Voice(1).IsPlaying());
    EXPECT_TRUE(Voice(2).IsFree());
    Mgr().SetBlocked(false);
    m_pSynth->ProcessVoices();
    EXPECT_EQ(m_osc.Channel(1).m_ticks, 1);
    EXPECT_EQ(m_adsr1.Channel(1).m_steps, 1);
    EXPECT_EQ(m_filter.Channel(1).m_ticks, 1);
    EXPECT_EQ(m_osc.Channel(2).m_ticks, 0) << "only active voices render";
}

TEST_F(CPolySynthTest, ChangesFromOtherThreadsWaitForTheEndOfTheBlock)
{
    // The test thread plays the audio thread in the middle of a block: it holds the program lock.
    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"re-wiring", [&] { m_osc.GetAdsrParameter()->SetValue(1.0f); }},
        {"voice count", [&] { m_pSynth->SetVoiceCount(3); }},
        {"all notes off", [&] { Mgr().AllNotesOff(); }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        Play({+60});
        std::atomic<bool> done{false};
        std::thread other;
        {
            wxCriticalSectionLocker block(m_pEnv->GetProgramLock());
            other = std::thread(
                [&]
                {
                    change.apply();
                    done = true;
                });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(done.load());
            EXPECT_FALSE(ActiveVoices().empty()) << "a change landed inside the block";
        }
        other.join();
        EXPECT_TRUE(done.load());
        EXPECT_TRUE(ActiveVoices().empty());
        Release(60);
    }
}
