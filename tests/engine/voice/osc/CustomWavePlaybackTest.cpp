// Custom waves played by an oscillator through the plug-in: a generator's sine stays a sine, a drawn ramp
// keeps its aliases down across the keyboard, pulse width warps the wave's halves, and the ramp engine
// alone answers the frequencies it must not play.

#include "engine/core/params/CParameter.h"
#include "engine/dsp/osc/vmPwmCoeffTable.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"
#include "engine/modulation/wavelab/CWaveLab.h"
#include "engine/voice/osc/OscTestSupport.h"
#include "engine/voice/osc/vmOscCustomWave.h"
#include "engine/voice/osc/vmOscModulationHub.h"
#include "engine/voice/osc/vmOscWaveDesc.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int kFftSize = 16384;

int NoteFor(double freqHz)
{
    return static_cast<int>(std::lround(69.0 + 12.0 * std::log2(freqHz / 440.0)));
}

double NoteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

std::vector<float> Play(osctest::OscPlugIn& synth, int note, int frames)
{
    synth.NoteOn(note);
    synth.Flush();
    synth.RenderLeft(2048); // past the note's start
    std::vector<float> out = synth.RenderLeft(frames);
    synth.NoteOff(note);
    synth.RenderLeft(8192);
    return out;
}
} // namespace

TEST(CustomWavePlayback, GeneratorSineIsPlayedAsASine)
{
    osctest::OscPlugIn synth;
    CWaveGeneratorGui* generator = synth.PlugIn().GetWaveLab()->GetGenerator(0);
    generator->FindParameter(CWaveGeneratorGui::kDryWetId)->SetValue(0.0f);
    synth.PlugIn().GetRebuildService().RunPending();
    synth.Set(0, CVco::kWaveId, static_cast<float>(CVco::kFirstCustomWave));
    const std::vector<float> out = Play(synth, 69, kFftSize);
    ASSERT_TRUE(audiotest::AllFinite(out));
    const audiotest::SpectrumReport report = audiotest::AnalyseSpectrum(out, kFftSize, 44100.0, 440.0);
    EXPECT_NEAR(report.fundamentalHz, 440.0, 1.0);
    EXPECT_LT(report.harmonicDistortionDb, -40.0); // THD below 1 %
}

TEST(CustomWavePlayback, DrawnRampKeepsItsAliasesDown)
{
    // A ramp drawn straight into wave 2, as the wave lab would hand it on.
    std::vector<float> ramp(1024);
    for (int i = 0; i < 1024; ++i)
        ramp[i] = -1.0f + 2.0f * static_cast<float>(i) / 1023.0f;
    // Up to 6 kHz, where only the levels with one or two harmonics are read: a level that holds anything
    // above its limit (a cubic through a few points has images of its harmonics) folds it back audibly.
    for (double freqHz : {440.0, 1000.0, 2000.0, 3000.0, 4000.0, 5274.0, 6000.0})
    {
        // One instance per note: the oscillator is not enveloped, so a released note would sound on.
        osctest::OscPlugIn synth;
        ASSERT_TRUE(synth.PlugIn().GetWaveLab()->GetWaveSet(1)->SetWave(ramp.data(), 1024, 0.25f));
        synth.Set(0, CVco::kWaveId, static_cast<float>(CVco::kFirstCustomWave + 1));
        const int note = NoteFor(freqHz);
        const std::vector<float> out = Play(synth, note, kFftSize);
        const audiotest::SpectrumReport report =
            audiotest::AnalyseSpectrum(out, kFftSize, 44100.0, NoteHz(note));
        EXPECT_LT(report.worstInharmonicDb, NoteHz(note) <= 1000.0 ? -55.0 : -45.0)
            << freqHz << " Hz: " << report.worstInharmonicHz;
    }
}

TEST(CustomWavePlayback, PulseWidthGivesTheFirstHalfItsShareOfThePeriod)
{
    osctest::OscPlugIn synth;
    // A wave positive in its first half and negative in its second.
    std::vector<float> halves(1024);
    for (int i = 0; i < 1024; ++i)
        halves[i] = std::sin(2.0f * 3.14159265f * static_cast<float>(i) / 1024.0f) >= 0.0f ? 1.0f : -1.0f;
    synth.PlugIn().GetWaveLab()->GetWaveSet(2)->SetWave(halves.data(), 1024, 0.0f);
    synth.Set(0, CVco::kWaveId, static_cast<float>(CVco::kFirstCustomWave + 2));
    synth.Set(0, CVco::kModTypeId, static_cast<float>(CVco::kModPwm));
    synth.Set(0, CVco::kModDepthId, 0.4f);                     // duty 0.7
    const std::vector<float> out = Play(synth, 45, 44100 / 2); // 110 Hz
    const double mean = audiotest::Mean(out);
    int positive = 0;
    for (float v : out)
        positive += v > mean ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(positive) / static_cast<double>(out.size()), 0.7, 0.02);
}

TEST(CustomWavePlayback, RampStandsStillOutsideThePlayableRange)
{
    auto env = testsupport::MakePlugIn();
    vmOscModulationHub hub;
    vmOscCustomWave engine(env->GetSampleRateInfo(), *env->GetPwmCoeffTable(), hub);
    std::vector<float> out(44);
    float dc = 1.0f;
    engine.Render(out.data(), 44, &dc); // no wave: silence
    EXPECT_EQ(out, std::vector<float>(44, 0.0f));
    engine.SetWaveDesc(env->GetWaveLab()->GetWaveSet(0));
    struct Case
    {
        float freqHz;
        float pulseWidth;
        int oversampling;
        bool standing;
    };
    const Case cases[] = {{0.0f, 0.0f, 1, true},    {20000.0f, 0.0f, 1, true}, {NAN, 0.0f, 1, true},
                          {440.0f, 0.0f, 1, false}, {440.0f, 0.4f, 2, false},  {900.0f, 0.4f, 4, false},
                          {300.0f, 0.4f, 1, false}};
    for (const Case& c : cases)
    {
        hub.SetFrequency(c.freqHz);
        hub.SetPulseWidth(c.pulseWidth);
        engine.Render(out.data(), 44, &dc);
        EXPECT_EQ(engine.GetOversampling(), c.oversampling) << c.freqHz;
        EXPECT_EQ(engine.GetRisingIncrement() == 0.0f, c.standing) << c.freqHz;
        EXPECT_TRUE(audiotest::AllFinite(out));
    }
}

TEST(CustomWavePlayback, HardSyncEngineKeepsTheWaveAtAmountZeroAndStaysBoundedAtFull)
{
    auto env = testsupport::MakePlugIn();
    env->GetWaveLab()->GetGenerator(0)->FindParameter(CWaveGeneratorGui::kDryWetId)->SetValue(0.0f);
    env->GetWaveLab()->GetGenerator(0)->RenderNow();
    vmOscModulationHub hub;
    hub.SetMode(vmOscModulationHub::kModeSync);
    hub.SetFrequency(440.0f);
    vmOscWaveDesc engine(env->GetSampleRateInfo(), hub);
    std::vector<float> silent(44, 1.0f);
    engine.Render(silent.data(), 44);
    EXPECT_EQ(silent, std::vector<float>(44, 0.0f)); // no wave yet
    engine.SetWaveDesc(env->GetWaveLab()->GetWaveSet(0));

    std::vector<float> out(kFftSize);
    for (int done = 0; done < kFftSize; done += 44)
        engine.Render(out.data() + done, std::min(44, kFftSize - done));
    const audiotest::SpectrumReport plain = audiotest::AnalyseSpectrum(out, kFftSize, 44100.0, 440.0);
    EXPECT_NEAR(plain.fundamentalHz, 440.0, 1.0);
    EXPECT_LT(plain.harmonicDistortionDb, -40.0);

    hub.SetSyncAmount(1.0f);
    for (int done = 0; done < kFftSize; done += 44)
        engine.Render(out.data() + done, std::min(44, kFftSize - done));
    EXPECT_TRUE(audiotest::AllFinite(out));
    EXPECT_LE(audiotest::PeakAbs(out), 1.05);
    EXPECT_GT(engine.GetSlaveFrequency(), engine.GetMasterFrequency());
}
