// The synth filters on real rendered audio through the plug-in's block loop: oscillator 1 plays the
// engine's white noise into filter 1, which sends to the output. Each type is compared with "Off" on the
// same noise (two instances whose generators are seeded alike), Welch-averaged.

#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/voice/filter/CVcfChannelStereo.h"
#include "support/AudioAnalysis.h"

#include "FilterTestSupport.h"

#include "../osc/OscTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using filtertest::kFftSize;
using filtertest::kRate;
using filtertest::Settings;
constexpr int kFrames = 1 << 17;
// Filter 1's "Output" choice for the output bus.
constexpr float kFilterToOutput = 3.0f;
// Keeps the noise inside the soft clipper's linear range at every drive used here.
constexpr float kNoiseGain = 0.3f;

// Left output of oscillator 1's noise through filter 1, after the first ticks.
std::vector<float> RenderNoise(const Settings& s, int frames = kFrames)
{
    osctest::OscPlugIn rig;
    CPlugIn& plugIn = rig.PlugIn();
    // Same seed, then a rate change and back: the noise buffer is drawn anew from the seeded generator.
    plugIn.GetRandom().Seed(filtertest::kNoiseSeed);
    testsupport::ApplySampleRate(plugIn, 48000.0f);
    testsupport::ApplySampleRate(plugIn, static_cast<float>(kRate));
    rig.Set(0, CVco::kWaveId, static_cast<float>(CVco::kWaveNoise));
    rig.Set(0, CVco::kGainId, kNoiseGain);
    rig.Set(0, CVco::kOutputId, 0.0f); // "Filter 1"
    CVcf& filter = *plugIn.GetFilter(0);
    filter.SetParameterValue(CVcf::kOutputId, kFilterToOutput);
    filter.SetParameterValue(CVcf::kTypeId, static_cast<float>(s.type));
    filter.SetParameterValue(CVcf::kCutoffLId, s.cutoff);
    filter.SetParameterValue(CVcf::kCutoffRId, s.cutoff);
    filter.SetParameterValue(CVcf::kResonanceId, s.resonance);
    filter.SetParameterValue(CVcf::kSaturationId, s.saturation);
    filter.SetParameterValue(CVcf::kSenseId, s.sense);
    rig.NoteOn(s.note);
    rig.Flush();
    return rig.RenderLeft(frames);
}

std::vector<double> Response(const Settings& s)
{
    Settings off = s;
    off.type = CVcf::kTypeOff;
    return audiotest::ResponseDb(RenderNoise(off), RenderNoise(s), kFftSize);
}

double Corner(const std::vector<double>& r, double passDb, double fromHz)
{
    return audiotest::CrossingHz(r, passDb - 3.0, fromHz, kFftSize, kRate);
}
} // namespace

TEST(FilterPlugIn, CornersAndSlopesOfLowAndHighPassAtNominal1kHz)
{
    filtertest::ExpectCornersAtNominal1kHz(Response);
}

TEST(FilterPlugIn, PassbandGainIsDriveTimesMakeup)
{
    for (float saturation : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(saturation);
        Settings s;
        s.type = CVcf::kTypeLowPass24;
        s.cutoff = FrequencyToNorm(5000.0f);
        s.saturation = saturation;
        const std::vector<double> r = Response(s);
        const double drive = saturation + 0.8;
        const double makeup = 1.0 / (0.5 * saturation + 1.0);
        EXPECT_NEAR(audiotest::MeanDb(r, 60.0, 1000.0, kFftSize, kRate), audiotest::ToDb(drive * makeup),
                    0.1);
    }
}

TEST(FilterPlugIn, BandPassAndBandStopBetweenTheirCorners)
{
    const float cutoff = FrequencyToNorm(1000.0f);
    const double lowCornerHz = NormToFrequency(cutoff - 0.15f);
    const double highCornerHz = NormToFrequency(cutoff + 0.15f);
    const double centreHz = std::sqrt(lowCornerHz * highCornerHz);
    for (int type :
         {CVcf::kTypeBandPass12, CVcf::kTypeBandPass24, CVcf::kTypeBandStop12, CVcf::kTypeBandStop24})
    {
        SCOPED_TRACE(type);
        Settings s;
        s.type = type;
        s.cutoff = cutoff;
        const std::vector<double> r = Response(s);
        const double centreDb = audiotest::ResponseAt(r, centreHz, kFftSize, kRate);
        const double belowDb = audiotest::ResponseAt(r, lowCornerHz / 4.0, kFftSize, kRate);
        const double aboveDb = audiotest::ResponseAt(r, highCornerHz * 4.0, kFftSize, kRate);
        if ((type & 0xF) == CVcfChannelStereo::kBandPass)
        {
            EXPECT_NEAR(centreDb, audiotest::ToDb(0.8), 1.5);
            EXPECT_LT(belowDb, centreDb - 12.0);
            EXPECT_LT(aboveDb, centreDb - 12.0);
        }
        else
        {
            EXPECT_LT(centreDb, belowDb - 6.0);
            EXPECT_LT(centreDb, aboveDb - 6.0);
        }
    }
}

TEST(FilterPlugIn, FullResonancePeaksWithoutSelfOscillating)
{
    Settings s;
    s.type = CVcf::kTypeLowPass24;
    s.cutoff = FrequencyToNorm(1000.0f);
    s.resonance = 1.0f;
    const std::vector<double> r = Response(s);
    const double passDb = audiotest::MeanDb(r, 60.0, 200.0, kFftSize, kRate);
    double peakDb = -1e9;
    for (double hz = 300.0; hz < 3000.0; hz += 5.0)
        peakDb = std::max(peakDb, audiotest::ResponseAt(r, hz, kFftSize, kRate));
    EXPECT_GE(peakDb - passDb, 10.0);

    // Once the input falls silent the ringing dies away instead of sustaining itself.
    osctest::OscPlugIn rig;
    rig.Set(0, CVco::kWaveId, static_cast<float>(CVco::kWaveNoise));
    rig.Set(0, CVco::kGainId, 1.0f);
    rig.Set(0, CVco::kOutputId, 0.0f);
    CVcf& filter = *rig.PlugIn().GetFilter(0);
    filter.SetParameterValue(CVcf::kOutputId, kFilterToOutput);
    filter.SetParameterValue(CVcf::kTypeId, static_cast<float>(s.type));
    filter.SetParameterValue(CVcf::kCutoffLId, s.cutoff);
    filter.SetParameterValue(CVcf::kCutoffRId, s.cutoff);
    filter.SetParameterValue(CVcf::kResonanceId, 1.0f);
    rig.NoteOn(60);
    const std::vector<float> loud = rig.RenderLeft(static_cast<int>(kRate / 2));
    ASSERT_GT(audiotest::Rms(loud), 0.01);
    rig.Set(0, CVco::kGainId, 0.0f);
    rig.RenderLeft(static_cast<int>(kRate));
    const std::vector<float> tail = rig.RenderLeft(static_cast<int>(kRate / 2));
    EXPECT_LT(audiotest::Rms(tail), 1e-6);
    EXPECT_TRUE(audiotest::AllFinite(tail));
}

TEST(FilterPlugIn, KeyTrackingAtSenseOnePutsTheCornerOnTheNote)
{
    for (int note : {48, 69, 84})
    {
        SCOPED_TRACE(note);
        Settings s;
        s.type = CVcf::kTypeLowPass24;
        s.cutoff = 0.9f; // the knob no longer counts at sense 1
        s.sense = 1.0f;
        s.note = note;
        const std::vector<double> r = Response(s);
        const double noteHz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const double passDb = audiotest::MeanDb(r, 20.0, noteHz / 3.0, kFftSize, kRate);
        EXPECT_NEAR(Corner(r, passDb, noteHz / 3.0) / noteHz, 1.0, 0.05);
    }
}

TEST(FilterPlugIn, FilterEffectInASlotFiltersWhatReachesTheSlot)
{
    // Oscillator 1's noise into effect slot 1, the slot to the output; the slot passes it through (" --- ")
    // or runs its filter effect as a 24 dB low pass at 200 Hz.
    double rms[2] = {};
    for (int withFilter = 0; withFilter < 2; ++withFilter)
    {
        osctest::OscPlugIn rig;
        rig.Set(0, CVco::kWaveId, static_cast<float>(CVco::kWaveNoise));
        rig.Set(0, CVco::kGainId, kNoiseGain);
        rig.Set(0, CVco::kOutputId, 2.0f); // "Effect 1"
        CEffectMgr& slot = *rig.PlugIn().GetEffectSlot(0);
        slot.SetParameterValue(CEffectMgr::kOutputId, 1.0f); // "Output"
        CVcf& filter = *slot.GetFilter();
        filter.SetParameterValue(CVcf::kTypeId, static_cast<float>(CVcf::kTypeLowPass24));
        filter.SetParameterValue(CVcf::kCutoffLId, FrequencyToNorm(200.0f));
        filter.SetParameterValue(CVcf::kCutoffRId, FrequencyToNorm(200.0f));
        slot.SetParameterValue(CEffectMgr::kTypeId,
                               withFilter != 0 ? static_cast<float>(CEffectMgr::kTypeFilter) : 0.0f);
        rig.NoteOn(60);
        rig.Flush();
        rms[withFilter] = audiotest::Rms(rig.RenderLeft(static_cast<int>(kRate / 2)));
    }
    ASSERT_GT(rms[0], 0.01);
    // White noise through a 200 Hz low pass keeps well under a tenth of its level.
    EXPECT_LT(rms[1], rms[0] * 0.15);
    EXPECT_GT(rms[1], rms[0] * 0.02);
}
