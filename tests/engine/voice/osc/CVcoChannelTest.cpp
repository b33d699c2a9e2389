// The oscillator channel measured on audio rendered by the plug-in's voices: levels and pan law, the
// square's pulse width, glide, and the render modes, each of which must change the sound.

#include "engine/voice/osc/CVcoChannel.h"
#include "engine/instance/CAEEnv.h"
#include "engine/modulation/CModulationUnit.h"

#include "OscTestSupport.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kFftSize = 16384;
// Gain of an oscillator sent to the output bus.
constexpr double kBusGain = 0.33;

double PanLeft(double p)
{
    return p <= 0.60655 ? 1.0 - (0.59195524 * p + 0.25094298) * p : (0.9385533 - 1.5809 * p) * p + 0.6423467;
}

double PanRight(double p)
{
    return p <= 0.3897 ? (2.2247193 - 1.5864521 * p) * p : (1.4387829 - 0.59440386 * p) * p + 0.15562087;
}

// The voice playing the last note of oscillator osc.
CVcoChannel* LastChannel(osctest::OscPlugIn& synth, int osc)
{
    const int voice = synth.PlugIn().GetPolySynth()->GetChannelMgr().GetCursor();
    return synth.Osc(osc).GetChannel(voice);
}

void Release(osctest::OscPlugIn& synth)
{
    synth.PlugIn().GetPolySynth()->GetChannelMgr().AllNotesOff();
}

// The spectrum of the left side, or of the right one.
audiotest::SpectrumReport Spectrum(osctest::OscPlugIn& synth, int note, bool right = false)
{
    synth.NoteOn(note);
    synth.RenderVoices(100);
    const int ticks = kFftSize / synth.PlugIn().GetSampleRateInfo().GetSamplesPerTick() + 1;
    const osctest::Stereo stereo = synth.RenderVoices(ticks);
    const std::vector<float>& audio = right ? stereo.right : stereo.left;
    Release(synth);
    return audiotest::AnalyseSpectrum(audio, kFftSize, synth.Rate(),
                                      synth.PlugIn().GetNoteTable().GetNoteFrequency(note));
}
} // namespace

TEST(CVcoChannel, GainAndPanLawGiveTheirLevelsOnBothSides)
{
    osctest::OscPlugIn synth;
    synth.Set(0, CVco::kWaveId, CVco::kWaveSine);
    struct Case
    {
        float gain;
        float pan;
    };
    const Case cases[] = {{0.7f, 0.5f},  {1.0f, 0.0f},  {1.0f, 1.0f}, {0.25f, 0.25f},
                          {0.7f, 0.39f}, {0.7f, 0.61f}, {0.5f, 0.8f}};
    for (const Case& c : cases)
    {
        synth.Set(0, CVco::kGainId, c.gain);
        synth.Set(0, CVco::kPanId, c.pan);
        synth.NoteOn(69);
        synth.RenderVoices(20);
        const osctest::Stereo audio = synth.RenderVoices(1000);
        Release(synth);
        // A sine of amplitude 1 has an RMS of 1 / sqrt 2.
        const double full = kBusGain * c.gain / std::sqrt(2.0);
        const double expected[2] = {full * PanLeft(c.pan), full * PanRight(c.pan)};
        const double measured[2] = {audiotest::Rms(audio.left), audiotest::Rms(audio.right)};
        for (int side = 0; side < 2; ++side)
        {
            if (expected[side] < 1e-6)
                EXPECT_LT(measured[side], 1e-5) << "gain " << c.gain << " pan " << c.pan << " side " << side;
            else
                EXPECT_NEAR(audiotest::ToDb(measured[side] / expected[side]), 0.0, 0.1)
                    << "gain " << c.gain << " pan " << c.pan << " side " << side;
        }
    }
    // The law meets in the middle at about -2.8 dB on each side.
    EXPECT_NEAR(PanLeft(0.5), 0.7265, 1e-3);
    EXPECT_NEAR(PanRight(0.5), 0.7265, 1e-3);
}

TEST(CVcoChannel, SquareFollowsItsPulseWidthAndIsCentred)
{
    osctest::OscPlugIn synth;
    synth.Set(0, CVco::kWaveId, CVco::kWaveSquare);
    synth.Set(0, CVco::kPanId, 0.0f);
    synth.Set(0, CVco::kGainId, 1.0f);
    const double scale = kBusGain;
    for (const float width : {0.0f, 0.5f, 0.9f})
    {
        synth.Set(0, CVco::kModDepthId, width);
        synth.NoteOn(57);
        synth.RenderVoices(20);
        const std::vector<float> audio = synth.RenderVoices(1000).left;
        Release(synth);
        // The channel removes the pulse's mean, so the wave sits at -width around zero...
        EXPECT_NEAR(audiotest::Mean(audio) / scale, 0.0, 0.01) << width;
        const auto [low, high] = std::minmax_element(audio.begin(), audio.end());
        EXPECT_NEAR((*low + *high) / 2.0 / scale, -width, 0.06) << width;
        // ...and stays high for the share of the period its duty says.
        const double middle = (*low + *high) / 2.0;
        const auto highSamples =
            std::count_if(audio.begin(), audio.end(), [middle](float v) { return v > middle; });
        EXPECT_NEAR(static_cast<double>(highSamples) / static_cast<double>(audio.size()), (width + 1.0) / 2.0,
                    0.01)
            << width;
    }
}

TEST(CVcoChannel, GlideOf500MsTakes250TicksLinearlyInHz)
{
    osctest::OscPlugIn synth;
    synth.Set(0, CVco::kWaveId, CVco::kWaveSine);
    synth.Set(0, CVco::kGlideId, 500.0f);
    synth.NoteOn(81); // 880 Hz
    synth.RenderVoices(10);
    synth.NoteOn(93); // from 880 Hz to 1760 Hz on the next voice
    synth.Flush();
    CVcoChannel* pChannel = LastChannel(synth, 0);
    ASSERT_NE(pChannel, nullptr);
    const double fromHz = 880.0;
    const double toHz = 1760.0;
    int ticksToTarget = 0;
    std::vector<float> audio;
    std::vector<double> expectedHz;
    for (int tick = 1; tick <= 300; ++tick)
    {
        const std::vector<float> one = synth.RenderVoices(1).left;
        audio.insert(audio.end(), one.begin(), one.end());
        if (ticksToTarget == 0 && std::fabs(pChannel->GetFrequency() - toHz) < 1e-3)
            ticksToTarget = tick + 1; // Flush rendered the first tick of the glide
    }
    EXPECT_NEAR(ticksToTarget, 250, 1);
    // The audio's pitch over stretches of five ticks follows the straight line in Hz. Both voices sound:
    // the other one stays at 880 Hz, so the test listens to voice 1 alone.
    synth.PlugIn().GetPolySynth()->GetChannelMgr().AllNotesOff();
    synth.Set(0, CVco::kGlideId, 500.0f);
    synth.PlugIn().GetGlobalParams()->SetParameterValue(CGlobalParamMgr::kVoicesId, 0.0f); // one voice
    synth.NoteOn(81);
    synth.RenderVoices(10);
    synth.NoteOn(93);
    synth.Flush();
    const int samplesPerTick = synth.PlugIn().GetSampleRateInfo().GetSamplesPerTick();
    const std::vector<float> glide = synth.RenderVoices(260).left;
    for (int start = 20; start + 10 <= 240; start += 20)
    {
        const std::vector<float> stretch =
            audiotest::Slice(glide, static_cast<std::size_t>(start * samplesPerTick),
                             static_cast<std::size_t>((start + 10) * samplesPerTick));
        const double middleTick = start + 1 + 5.0; // Flush rendered the first tick
        const double lineHz = fromHz + (toHz - fromHz) * std::min(middleTick, 251.0) / 251.0;
        EXPECT_NEAR(audiotest::ZeroCrossingFrequency(stretch, synth.Rate()) / lineHz, 1.0, 0.01) << start;
    }
}

TEST(CVcoChannel, EveryRenderModeChangesTheSound)
{
    osctest::OscPlugIn synth;
    synth.Set(0, CVco::kWaveId, CVco::kWaveSine);
    const audiotest::SpectrumReport plain = Spectrum(synth, 69);
    ASSERT_LT(plain.harmonicDistortionDb, -60.0);

    // Hard sync: still periodic at the note, but rich in overtones.
    synth.Set(0, CVco::kModTypeId, CVco::kModSync);
    synth.Set(0, CVco::kModDepthId, 0.3f);
    const audiotest::SpectrumReport sync = Spectrum(synth, 69);
    EXPECT_GT(sync.harmonicDistortionDb, -20.0);
    EXPECT_LT(sync.worstInharmonicDb, -30.0);
    EXPECT_NEAR(sync.fundamentalHz, 440.0, 1.0);

    // FM by the module's own sine at the note's frequency: harmonic sidebands.
    synth.Set(0, CVco::kModTypeId, CVco::kModFm);
    synth.Set(0, CVco::kModDepthId, 1.0f);
    const audiotest::SpectrumReport fm = Spectrum(synth, 69);
    EXPECT_GT(fm.harmonicDistortionDb, -20.0);
    EXPECT_LT(fm.worstInharmonicDb, -30.0);

    // FM by noise: no longer a line spectrum.
    synth.Set(0, CVco::kModTypeId, CVco::kModFmNoise);
    EXPECT_GT(Spectrum(synth, 69).worstInharmonicDb, -30.0);
    synth.Set(0, CVco::kModTypeId, CVco::kModPwm);
    synth.Set(0, CVco::kModDepthId, 0.0f);

    // Ring with the own sine one octave up: the note's own line disappears into sum and difference.
    synth.Set(0, CVco::kHalfs2Id, 12.0f);
    synth.Set(0, CVco::kMixTypeId, CVco::kMixRing);
    synth.Set(0, CVco::kMixDepthId, 1.0f);
    const audiotest::SpectrumReport ring = Spectrum(synth, 57); // 220 Hz x 440 Hz: 220 Hz and 660 Hz
    EXPECT_GT(ring.harmonicDistortionDb, -10.0);

    // AM at full depth: the sine is scaled by (1 + s) / 2, adding the sidebands at half level.
    synth.Set(0, CVco::kMixTypeId, CVco::kMixAm);
    const audiotest::SpectrumReport am = Spectrum(synth, 57);
    EXPECT_GT(am.harmonicDistortionDb, -15.0);
    EXPECT_LT(am.harmonicDistortionDb, ring.harmonicDistortionDb);

    // Mix at full depth replaces a saw by the own sine (an octave up).
    synth.Set(0, CVco::kWaveId, CVco::kWaveSaw);
    synth.Set(0, CVco::kMixTypeId, CVco::kMixMix);
    synth.Set(0, CVco::kHalfs2Id, 0.0f);
    EXPECT_LT(Spectrum(synth, 57).harmonicDistortionDb, -60.0);
    synth.Set(0, CVco::kMixTypeId, CVco::kMixNone);
    EXPECT_GT(Spectrum(synth, 57).harmonicDistortionDb, -10.0);
}

TEST(CVcoChannel, PartnerModesReadTheEarlierOscillatorOfTheSameVoice)
{
    osctest::OscPlugIn synth;
    // Oscillator 1 plays a saw on the left, oscillator 2 a sine on the right; the test listens to the right.
    synth.Set(0, CVco::kPanId, 0.0f);
    synth.Set(0, CVco::kWaveId, CVco::kWaveSaw);
    synth.Set(1, CVco::kOnOffId, 1.0f);
    synth.Set(1, CVco::kWaveId, CVco::kWaveSine);
    synth.Set(1, CVco::kPanId, 1.0f);
    ASSERT_LT(Spectrum(synth, 57, true).harmonicDistortionDb, -60.0);

    // "Mix 1" at full depth: oscillator 2 sounds like oscillator 1's saw.
    synth.Set(1, CVco::kMixTypeId, 52.0f);
    synth.Set(1, CVco::kMixDepthId, 1.0f);
    const audiotest::SpectrumReport mixed = Spectrum(synth, 57, true);
    EXPECT_GT(mixed.harmonicDistortionDb, -10.0);
    EXPECT_NEAR(mixed.fundamentalHz, 220.0, 1.0);

    // "FM 1": oscillator 2's sine is modulated by the saw.
    synth.Set(1, CVco::kMixTypeId, CVco::kMixNone);
    synth.Set(1, CVco::kModTypeId, 1.0f);
    synth.Set(1, CVco::kModDepthId, 1.0f);
    EXPECT_GT(Spectrum(synth, 57, true).harmonicDistortionDb, -25.0);

    // With oscillator 1 off its output is silence: "Mix 1" at full depth leaves nothing.
    synth.Set(1, CVco::kModTypeId, CVco::kModPwm);
    synth.Set(1, CVco::kModDepthId, 0.0f);
    synth.Set(1, CVco::kMixTypeId, 52.0f);
    synth.Set(0, CVco::kOnOffId, 0.0f);
    synth.NoteOn(57);
    synth.RenderVoices(20);
    EXPECT_LT(audiotest::PeakAbs(synth.RenderVoices(100).right), 1e-6);
}

TEST(CVcoChannel, HalfsModulatedBeyondTheRangeStayAtItsEnd)
{
    osctest::OscPlugIn synth;
    synth.Set(0, CVco::kWaveId, CVco::kWaveSine);
    synth.Set(0, CVco::kHalfsId, 30.0f);
    CModulationUnit* pUnit = synth.Osc(0).GetUnit(CVco::kHalfsId);
    ASSERT_NE(pUnit, nullptr);
    // "Velo" at full velocity, upwards at full amount: far beyond +36 semitones.
    pUnit->SetParameterValue(CModulationUnit::kSource1Id, 102.0f);
    pUnit->SetParameterValue(CModulationUnit::kAmountId, 1.0f);
    pUnit->SetParameterValue(CModulationUnit::kModeId, 2.0f);
    synth.NoteOn(33, 127); // 55 Hz
    synth.RenderVoices(2);
    CVcoChannel* pChannel = LastChannel(synth, 0);
    ASSERT_NE(pChannel, nullptr);
    EXPECT_NEAR(pChannel->GetFrequency(), 55.0f * 8.0f, 0.01f) << "three octaves up, not back to the note";
}

TEST(CVcoChannel, AmplitudeAdsrScalesTheLevelAndTheModulatorFollowsTheRate)
{
    // An envelope that stands at a level of its own.
    class LevelAdsr : public CVoiceAdsrChannel
    {
    public:
        void NoteOn(int, int, bool, int) override {}
        void NoteOff(int, bool, int, int, int) override {}
        void AllNotesOff() override {}
        void SetStateListener(CChannelStateListener*) override {}
        CChannelStateListener* GetStateListener() const override { return nullptr; }
        void Step() override {}
        float GetOutput() const override { return m_level; }
        float m_level = 0.5f;
    };
    osctest::OscPlugIn synth(96000.0f);
    synth.Set(0, CVco::kWaveId, CVco::kWaveSine);
    synth.NoteOn(69);
    synth.RenderVoices(10);
    CVcoChannel* pChannel = LastChannel(synth, 0);
    ASSERT_NE(pChannel, nullptr);
    const double full = audiotest::Rms(synth.RenderVoices(200).left);
    LevelAdsr adsr;
    pChannel->SetAmplitudeAdsr(&adsr);
    synth.RenderVoices(2);
    EXPECT_NEAR(audiotest::ToDb(audiotest::Rms(synth.RenderVoices(200).left) / full), -6.02, 0.1);
    adsr.m_level = 0.0f;
    synth.RenderVoices(2);
    EXPECT_LT(audiotest::PeakAbs(synth.RenderVoices(20).left), 1e-9);
    pChannel->SetAmplitudeAdsr(nullptr);

    // "Mix" at full depth plays the own sine modulator: in tune at a rate other than the one it was built at.
    synth.Set(0, CVco::kMixTypeId, CVco::kMixMix);
    synth.Set(0, CVco::kMixDepthId, 1.0f);
    synth.RenderVoices(10);
    EXPECT_NEAR(audiotest::ZeroCrossingFrequency(synth.RenderVoices(500).left, 96000.0), 440.0, 0.05);
}
