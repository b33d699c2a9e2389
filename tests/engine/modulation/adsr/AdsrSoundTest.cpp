// ADSR 1 gating oscillator 1 (a sine straight to the output bus), measured on the audio the plug-in renders:
// stage times, curve shapes at their breakpoints, velocity, the fade of a held note and the end of the voice.

#include "engine/modulation/adsr/CAdsr.h"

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
} // namespace
