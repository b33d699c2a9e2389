// ADSR 1 gating oscillator 1 (a sine straight to the output bus), measured on the audio the plug-in renders:
// stage times, curve shapes at their breakpoints, velocity, the fade of a held note, the end of the voice
// (without a step) and a voice kept playing by a step sequencer.

#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/adsr/vmAdsrCurve.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencer.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"

#include "support/AudioAnalysis.h"
#include "tests/engine/voice/osc/OscTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kWindow = 44; // about 1 ms: the envelope is read once per millisecond
constexpr int kNote = 105;  // 3520 Hz: several cycles in every window

class AdsrSound : public testing::Test
{
protected:
    AdsrSound()
    {
        m_synth.Set(0, CVco::kWaveId, static_cast<float>(CVco::kWaveSine));
        m_synth.Set(0, CVco::kAdsrId, 0.0f);
        Adsr(CAdsr::kTypeId, 0.0f);
        Adsr(CAdsr::kFadeId, CAdsr::kFadeInfiniteS);
    }

    void Adsr(int id, float value) { m_synth.PlugIn().GetAdsr(0)->SetParameterValue(id, value); }
    // The peak of every window of the rendered left channel.
    std::vector<double> Envelope(int ms)
    {
        const std::vector<float> audio = m_synth.RenderLeft(ms * kRate / 1000);
        std::vector<double> envelope;
        for (std::size_t start = 0; start + kWindow <= audio.size(); start += kWindow)
            envelope.push_back(audiotest::PeakAbs(audiotest::Slice(audio, start, start + kWindow)));
        return envelope;
    }
    static double WindowsToMs(std::ptrdiff_t windows)
    {
        return static_cast<double>(windows) * kWindow * 1000.0 / kRate;
    }

    osctest::OscPlugIn m_synth;
};

TEST_F(AdsrSound, StageTimesMatchTheirSettings)
{
    Adsr(CAdsr::kAttackId, 2000.0f);
    Adsr(CAdsr::kDecayId, 300.0f);
    Adsr(CAdsr::kSustainId, 0.5f);
    Adsr(CAdsr::kReleaseId, 200.0f);
    m_synth.NoteOn(kNote, 127);
    const std::vector<double> held = Envelope(2600);
    const auto peak = std::max_element(held.begin(), held.end());
    // The level steps every 10 ticks and the output ramps one step behind: the peak comes at about 2005 ms.
    EXPECT_NEAR(WindowsToMs(peak - held.begin()), 2005.0, 12.0);
    EXPECT_NEAR(held[1000] / *peak, 0.5, 0.02); // half way through the linear attack
    // The decay reaches the sustain level 300 ms after the attack.
    const auto sustained = std::find_if(peak, held.end(), [&](double v) { return v < *peak * 0.505; });
    EXPECT_NEAR(WindowsToMs(sustained - peak), 300.0, 15.0);
    EXPECT_NEAR(held.back() / *peak, 0.5, 0.01);

    m_synth.NoteOff(kNote);
    const std::vector<double> released = Envelope(400);
    const auto silent =
        std::find_if(released.begin(), released.end(), [&](double v) { return v < *peak * 0.005; });
    EXPECT_NEAR(WindowsToMs(silent - released.begin()), 200.0, 15.0);
    EXPECT_NEAR(released[100] / *peak, 0.25, 0.03); // the linear release half way
}

TEST_F(AdsrSound, AShortAttackPeaksWithinItsTime)
{
    Adsr(CAdsr::kAttackId, 10.0f);
    Adsr(CAdsr::kSustainId, 1.0f);
    m_synth.NoteOn(kNote, 127);
    const std::vector<double> envelope = Envelope(100);
    const auto full =
        std::find_if(envelope.begin(), envelope.end(), [&](double v) { return v > envelope.back() * 0.98; });
    EXPECT_NEAR(WindowsToMs(full - envelope.begin()), 11.0, 3.0);
}

TEST_F(AdsrSound, CurvesPassTheirBreakpoints)
{
    struct Case
    {
        int type;
        double breakpoint;
        double level; // of the peak
    };
    const Case cases[] = {{1, 0.3897, 0.6260},  {2, 0.3332, 0.7500},     {3, 0.30675, 0.8434},
                          {4, 0.1428, 0.6812},  {4, 0.29282618, 0.9042}, {5, 0.13925, 0.7516},
                          {5, 0.443493, 0.9882}};
    for (const Case& c : cases)
    {
        osctest::OscPlugIn synth;
        synth.Set(0, CVco::kWaveId, static_cast<float>(CVco::kWaveSine));
        synth.Set(0, CVco::kAdsrId, 0.0f);
        CAdsr& adsr = *synth.PlugIn().GetAdsr(0);
        adsr.SetParameterValue(CAdsr::kTypeId, static_cast<float>(c.type));
        adsr.SetParameterValue(CAdsr::kAttackId, 1000.0f);
        adsr.SetParameterValue(CAdsr::kSustainId, 1.0f);
        adsr.SetParameterValue(CAdsr::kFadeId, CAdsr::kFadeInfiniteS);
        synth.NoteOn(kNote, 127);
        const std::vector<float> audio = synth.RenderLeft(1300 * kRate / 1000);
        const double peak = audiotest::PeakAbs(audiotest::Slice(audio, audio.size() - 4410, audio.size()));
        // The output reaches a step's level one step (10 ms) after it.
        const auto at = static_cast<std::size_t>((c.breakpoint * 1000.0 + 10.0) * kRate / 1000.0);
        const double level = audiotest::PeakAbs(audiotest::Slice(audio, at - kWindow / 2, at + kWindow / 2));
        EXPECT_NEAR(level / peak, c.level, 0.02) << c.type << " " << c.breakpoint;
    }
}

TEST_F(AdsrSound, VelocityScalesTheLevelBySense)
{
    struct Case
    {
        int velocity;
        float sense;
        double level; // of velocity 127
    };
    const Case cases[] = {{64, 1.0f, 0.5}, {64, 0.0f, 1.0}, {1, 0.5f, 0.5}, {32, 1.0f, 31.0 / 126.0}};
    Adsr(CAdsr::kAttackId, 5.0f);
    Adsr(CAdsr::kSustainId, 1.0f);
    m_synth.NoteOn(kNote, 127);
    const double full = Envelope(50).back();
    m_synth.NoteOff(kNote);
    Envelope(300);
    for (const Case& c : cases)
    {
        Adsr(CAdsr::kSenseId, c.sense);
        m_synth.NoteOn(kNote, c.velocity);
        EXPECT_NEAR(Envelope(50).back() / full, c.level, 0.02) << c.velocity << " " << c.sense;
        m_synth.NoteOff(kNote);
        Envelope(300);
    }
}

TEST_F(AdsrSound, FadeEndsAHeldNoteAndFreesItsVoice)
{
    Adsr(CAdsr::kAttackId, 2.0f);
    Adsr(CAdsr::kDecayId, 10.0f);
    Adsr(CAdsr::kSustainId, 0.6f);
    Adsr(CAdsr::kFadeId, 0.5f);
    m_synth.NoteOn(kNote, 127);
    const std::vector<double> envelope = Envelope(700);
    const double sustain = envelope[20];
    EXPECT_NEAR(envelope[20 + 250] / sustain, 0.5, 0.05); // the linear fade half way
    // Silent (what remains is the output bus's high-pass tail) half a second after the sustain began.
    const auto silent =
        std::find_if(envelope.begin() + 20, envelope.end(), [&](double v) { return v < sustain * 1e-4; });
    ASSERT_NE(silent, envelope.end());
    EXPECT_NEAR(WindowsToMs(silent - envelope.begin()), 525.0, 15.0);
    // The key is still held, but the voice is free.
    EXPECT_EQ(m_synth.PlugIn().GetPolySynth()->GetChannelMgr().GetActiveCount(), 0);
}

TEST_F(AdsrSound, AVoiceIsFreeOneTickAfterItsEnvelopeEnds)
{
    Adsr(CAdsr::kAttackId, 2.0f);
    Adsr(CAdsr::kDecayId, 10.0f);
    Adsr(CAdsr::kSustainId, 0.6f);
    Adsr(CAdsr::kReleaseId, 50.0f);
    m_synth.NoteOn(kNote, 127);
    m_synth.Render(2000);
    CChannelMgr& voices = m_synth.PlugIn().GetPolySynth()->GetChannelMgr();
    ASSERT_EQ(voices.GetActiveCount(), 1);
    m_synth.NoteOff(kNote);
    int endTick = -1;
    int freeTick = -1;
    for (int tick = 0; tick < 200 && freeTick < 0; ++tick)
    {
        m_synth.Render(kWindow);
        bool ended = false;
        for (int v = 0; v < m_synth.PlugIn().GetAdsr(0)->GetChannelCount(); ++v)
            ended =
                ended || m_synth.PlugIn().GetAdsr(0)->GetChannel(v)->GetStage() == CAdsrChannel::kStageEnd;
        if (ended && endTick < 0)
            endTick = tick;
        if (voices.GetActiveCount() == 0)
            freeTick = tick;
    }
    ASSERT_GE(endTick, 0);
    EXPECT_NEAR(endTick, 50, 4);
    EXPECT_GE(freeTick, endTick);
    EXPECT_LE(freeTick, endTick + 1);
}

// The largest fall of the envelope from one window to the next once it is below a tenth of its start: a
// release or fade that stops short of silence drops from there to nothing in one window.
double WorstTailDrop(const std::vector<double>& envelope, double start)
{
    double worst = 0.0;
    for (std::size_t i = 1; i < envelope.size(); ++i)
        if (envelope[i - 1] < start * 0.1)
            worst = std::max(worst, (envelope[i - 1] - envelope[i]) / start);
    return worst;
}

TEST_F(AdsrSound, ReleaseAndFadeReachSilenceWithoutAStep)
{
    // A 200 ms linear release falls by 0.25 % of its start per half millisecond; the curves' tails fall
    // less. Where the last step stops short of 1 (at 48 kHz 20 steps of 0.05 overshoot it), the voice ended
    // from 5 % (linear) or 1.4 % (exp(-2)) of the start in one sample.
    for (const float rateHz : {44100.0f, 48000.0f})
    {
        const int window = static_cast<int>(rateHz) / 2000;
        for (int type = 0; type < kAdsrCurveCount; ++type)
        {
            for (const bool fade : {false, true})
            {
                osctest::OscPlugIn synth(rateHz);
                synth.Set(0, CVco::kWaveId, static_cast<float>(CVco::kWaveSine));
                synth.Set(0, CVco::kAdsrId, 0.0f);
                CAdsr& adsr = *synth.PlugIn().GetAdsr(0);
                adsr.SetParameterValue(CAdsr::kTypeId, static_cast<float>(type));
                adsr.SetParameterValue(CAdsr::kAttackId, 2.0f);
                adsr.SetParameterValue(CAdsr::kDecayId, 10.0f);
                adsr.SetParameterValue(CAdsr::kSustainId, 0.8f);
                adsr.SetParameterValue(CAdsr::kReleaseId, 200.0f);
                adsr.SetParameterValue(CAdsr::kFadeId, fade ? 0.5f : CAdsr::kFadeInfiniteS);
                synth.NoteOn(kNote, 127);
                // The fade begins 12 ms after the note.
                synth.Render(static_cast<int>(rateHz) * (fade ? 15 : 100) / 1000);
                const double sustain = audiotest::PeakAbs(synth.RenderLeft(2 * window));
                if (!fade)
                    synth.NoteOff(kNote);
                std::vector<double> envelope;
                const std::vector<float> audio = synth.RenderLeft(static_cast<int>(rateHz) * 7 / 10);
                for (std::size_t start = 0; start + window <= audio.size(); start += window)
                    envelope.push_back(audiotest::PeakAbs(audiotest::Slice(audio, start, start + window)));
                SCOPED_TRACE(std::to_string(rateHz) + " Hz, type " + std::to_string(type) +
                             (fade ? " fade" : ""));
                EXPECT_LT(WorstTailDrop(envelope, sustain), 0.005);
                EXPECT_LT(envelope.back(), sustain * 1e-3);
            }
        }
    }
}

// Oscillator 1 gated by ADSR 1, which step sequencer 1 triggers: steps 1 0 1 0 at 1/16 and 120 bpm, each
// note half a step long (62.5 ms), so a burst starts every 250 ms.
class SequencedVoice : public AdsrSound
{
protected:
    SequencedVoice()
    {
        m_synth.PlugIn().GetSync()->SetTempo(120.0);
        Adsr(CAdsr::kAttackId, 2.0f);
        Adsr(CAdsr::kSustainId, 1.0f);
        Adsr(CAdsr::kReleaseId, 10.0f);
        vmMonoSequencer& sequencer = *m_synth.PlugIn().GetSequencerMgr()->GetSequencer(0);
        Adsr(CAdsr::kTriggerId, static_cast<float>(sequencer.GetId()));
        m_pData = sequencer.GetData();
        Data(vmMonoSeqSimpleData::kLengthId, 4.0f);
        Data(vmMonoSeqSimpleData::kResolutionId, 16.0f);
        Data(vmMonoSeqSimpleData::kDurationId, 0.5f);
        float steps[vmMonoSeqSimpleData::kStepCount] = {1.0f, 0.0f, 1.0f, 0.0f};
        m_pData->SetSteps(steps, vmMonoSeqSimpleData::kStepCount);
    }
    void Data(int id, float value) { m_pData->FindParameter(id)->SetValue(value); }
    int ActiveVoices() { return m_synth.PlugIn().GetPolySynth()->GetChannelMgr().GetActiveCount(); }
    // Whether the 250 ms starting at startMs hold a burst: sounding 10..50 ms in, silent 100..240 ms in.
    static bool HasBurst(const std::vector<double>& envelope, int startMs)
    {
        const double top = *std::max_element(envelope.begin(), envelope.end());
        const auto level = [&](int fromMs, int toMs)
        { return *std::max_element(envelope.begin() + fromMs, envelope.begin() + toMs); };
        return level(startMs + 10, startMs + 50) > top * 0.9 &&
               level(startMs + 100, startMs + 240) < top * 1e-3;
    }

    vmMonoSeqSimpleData* m_pData = nullptr;
};

TEST_F(SequencedVoice, ALoopPlaysItsStepsUntilTheKeyIsUp)
{
    Data(vmMonoSeqSimpleData::kModeId, static_cast<float>(vmMonoSeqSimpleData::kModeLoop));
    m_synth.NoteOn(kNote, 127);
    const std::vector<double> envelope = Envelope(1000);
    for (int startMs : {0, 250, 500, 750})
        EXPECT_TRUE(HasBurst(envelope, startMs)) << startMs;
    // Half level (of the burst's peak) lasts about the note's 62.5 ms and the short release.
    const double top = *std::max_element(envelope.begin(), envelope.end());
    const auto loud = std::count_if(envelope.begin() + 500, envelope.begin() + 750,
                                    [&](double v) { return v > top * 0.5; });
    EXPECT_NEAR(WindowsToMs(loud), 66.0, 6.0);
    EXPECT_EQ(ActiveVoices(), 1);
    m_synth.NoteOff(kNote);
    Envelope(100);
    EXPECT_EQ(ActiveVoices(), 0);
}

TEST_F(SequencedVoice, AOneShotPlaysItsStepsOnceAndEndsTheVoice)
{
    Data(vmMonoSeqSimpleData::kModeId, static_cast<float>(vmMonoSeqSimpleData::kModeOneShot));
    m_synth.NoteOn(kNote, 127);
    const std::vector<double> envelope = Envelope(1000);
    EXPECT_TRUE(HasBurst(envelope, 0));
    EXPECT_TRUE(HasBurst(envelope, 250));
    const double top = *std::max_element(envelope.begin(), envelope.end());
    EXPECT_LT(*std::max_element(envelope.begin() + 400, envelope.end()), top * 1e-3);
    // The key is still held, but the sequence is over and the voice free.
    EXPECT_EQ(ActiveVoices(), 0);
}
} // namespace
