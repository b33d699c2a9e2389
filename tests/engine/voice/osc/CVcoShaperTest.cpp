// The oscillator's wave-shaper stage on audio rendered through the plug-in: the smoothed signal through the
// selected shaper's curve at the shaper depth, mixed by the shaper's "Dry/Wet"; the two kernel forms in a
// running voice; the curve display; and an instance without an editor that plays a loaded program's new
// shaper curve and custom wave as soon as its rebuild worker has run.

#include "engine/core/params/CParameter.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"
#include "engine/modulation/wavelab/CWaveLab.h"
#include "engine/voice/osc/CVcoChannel.h"

#include "OscTestSupport.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Gain of an oscillator sent to the output bus; with "Gain" 1 and panned hard to one side, that side of the
// voices' sum is the oscillator's signal times this.
constexpr double kBusGain = 0.33;
// Ticks of each note; the first ones are left out of the comparisons (the gain rises over the first tick
// and the test's own smoother starts from a guess).
constexpr int kNoteTicks = 60;
constexpr int kSettleTicks = 10;

double MaxDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from)
{
    double worst = 0.0;
    for (std::size_t i = from; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - static_cast<double>(b[i])));
    return worst;
}

// The sound of shaper 1 set to sign(x) x^4 ("Mix" 0, "Saturat." 0), worked out from the unshaped sound:
// the voice's one-pole smoother, the curve at the depth, and the dry/wet mix, all in double precision.
std::vector<float> ExpectedShaped(const std::vector<float>& dry, double depth, double wet)
{
    std::vector<float> expected(dry.size());
    double z = 0.0;
    for (std::size_t i = 0; i < dry.size(); ++i)
    {
        const double y = dry[i] / kBusGain;
        z = 0.9 * z + 0.1 * y;
        const double x = std::clamp(depth * z, -1.0, 1.0);
        const double shaped = std::copysign(x * x * x * x, x);
        expected[i] = static_cast<float>(kBusGain * ((1.0 - wet) * y + wet * shaped));
    }
    return expected;
}

// Oscillators 1 and 2 play the same sine in each voice, oscillator 1 on the left as it is, oscillator 2 on
// the right through shaper 1 set to sign(x) x^4.
class ShaperStage : public ::testing::Test
{
protected:
    static constexpr int kDry = 0;
    static constexpr int kShaped = 1;

    void SetUp() override
    {
        // The test runs the rebuilds itself, so it knows when a curve is in place.
        Plugin().GetRebuildService().SetExternalDriver(true);
        synth.Set(kShaped, CVco::kOnOffId, 1.0f);
        for (const int osc : {kDry, kShaped})
        {
            synth.Set(osc, CVco::kWaveId, CVco::kWaveSine);
            synth.Set(osc, CVco::kGainId, 1.0f);
            synth.Set(osc, CVco::kPanId, osc == kDry ? 0.0f : 1.0f);
        }
        Select(kShaped, 0);
        synth.Set(kShaped, CVco::kShaperDepthId, 1.0f);
        SetShaper(0, vmWaveShaper::kMixId, 0.0f);
        SetShaper(0, vmWaveShaper::kSaturationId, 0.0f);
        SetShaper(0, vmWaveShaper::kDryWetId, 1.0f);
        Plugin().GetRebuildService().RunPending();
        // Smoothed settings reach their values before the first note.
        synth.RenderVoices(200);
    }

    CPlugIn& Plugin() { return synth.PlugIn(); }
    vmWaveShaper* Shaper(int index) { return Plugin().GetWaveShaperMgr()->GetShaper(index); }
    void SetShaper(int index, int id, float value) { Shaper(index)->FindParameter(id)->SetValue(value); }
    void Select(int osc, int shaper)
    {
        synth.Set(osc, CVco::kShaperId, shaper < 0 ? 0.0f : static_cast<float>(Shaper(shaper)->GetId()));
    }
    std::size_t Settled()
    {
        return static_cast<std::size_t>(kSettleTicks *
                                        synth.PlugIn().GetSampleRateInfo().GetSamplesPerTick());
    }

    osctest::Stereo Play()
    {
        synth.NoteOn(69);
        osctest::Stereo out = synth.RenderVoices(kNoteTicks);
        Plugin().GetPolySynth()->GetChannelMgr().AllNotesOff();
        return out;
    }

    osctest::OscPlugIn synth;
};
} // namespace

TEST_F(ShaperStage, ShapesTheSmoothedSignalAtTheDepthAndMixesByDryWet)
{
    // "Dry/Wet" 0 passes the oscillator's signal untouched.
    SetShaper(0, vmWaveShaper::kDryWetId, 0.0f);
    const osctest::Stereo unshaped = Play();
    ASSERT_GT(audiotest::PeakAbs(unshaped.left), 0.9 * kBusGain);
    EXPECT_LT(MaxDifference(unshaped.right, unshaped.left, 0), 1e-6 * kBusGain);

    struct Case
    {
        float depth;
        float wet;
    };
    const Case cases[] = {{1.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.25f}, {0.8f, 0.6f}};
    // The four-lane kernels, then the scalar ones.
    for (const bool lanes : {true, false})
    {
        for (int voice = 0; voice < CVco::kMaxVoices; ++voice)
            synth.Osc(kShaped).GetChannel(voice)->SetUseSse(lanes);
        for (const Case& c : cases)
        {
            SetShaper(0, vmWaveShaper::kDryWetId, c.wet);
            synth.Set(kShaped, CVco::kShaperDepthId, c.depth);
            const osctest::Stereo played = Play();
            const std::vector<float> expected = ExpectedShaped(played.left, c.depth, c.wet);
            // The table's steps of 1/32000 and the lanes' slightly wider scale: well below 0.1 % of full
            // scale.
            EXPECT_LT(MaxDifference(played.right, expected, Settled()), 5e-4 * kBusGain)
                << c.depth << " " << c.wet << " lanes " << lanes;
            // Not the dry sound: the curve takes most of the level off the smaller values.
            EXPECT_GT(MaxDifference(played.right, played.left, Settled()), 0.05 * kBusGain * c.wet)
                << c.depth << " " << c.wet << " lanes " << lanes;
        }
    }
}

TEST_F(ShaperStage, CurveDisplayShowsTheShapedWaveAndFollowsTheSelectedShaperOnly)
{
    // The display shapes without smoothing: each point is the plain curve of the sine's point.
    constexpr int kPoints = 200;
    std::vector<float> plain(kPoints), shaped(kPoints);
    synth.Osc(kDry).GetCurve(plain.data(), kPoints);
    synth.Osc(kShaped).GetCurve(shaped.data(), kPoints);
    ASSERT_GT(*std::max_element(plain.begin(), plain.end()), 0.95f);
    for (int i = 0; i < kPoints; ++i)
    {
        const double x = plain[static_cast<std::size_t>(i)];
        EXPECT_NEAR(shaped[static_cast<std::size_t>(i)], std::copysign(x * x * x * x, x), 2e-3) << i;
    }

    // New curves of the selected shaper count as changes of the display; those of the others do not.
    CVco& osc = synth.Osc(kShaped);
    const unsigned before = osc.GetCurveChangeCount();
    SetShaper(1, vmWaveShaper::kFreqId, 0.7f);
    Plugin().GetRebuildService().RunPending();
    EXPECT_EQ(osc.GetCurveChangeCount(), before);
    SetShaper(0, vmWaveShaper::kFreqId, 0.7f);
    Plugin().GetRebuildService().RunPending();
    EXPECT_EQ(osc.GetCurveChangeCount(), before + 1);
    Select(kShaped, 1);
    EXPECT_EQ(osc.GetCurveChangeCount(), before + 2);
}

namespace
{
// How far apart two sounds' magnitude spectra are, relative to the first: blind to their phases, so two
// instances whose voices started at different moments compare.
double SpectrumDistance(const std::vector<float>& a, const std::vector<float>& b, std::size_t from)
{
    constexpr int kFftSize = 4096;
    const std::vector<double> x =
        audiotest::MagnitudeSpectrum(audiotest::Slice(a, from, from + kFftSize), kFftSize);
    const std::vector<double> y =
        audiotest::MagnitudeSpectrum(audiotest::Slice(b, from, from + kFftSize), kFftSize);
    double difference = 0.0;
    double total = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        difference += std::fabs(x[i] - y[i]);
        total += x[i];
    }
    return difference / total;
}
} // namespace

// A host that loads a preset into an instance without an editor (a render server, a plug-in scanner): the
// worker builds the program's shaper curve and custom wave in its next runs, 100 ms apart, and the notes
// after that sound as on the instance that saved the preset. Custom wave 1 plays on the left as it is and
// on the right through shaper 1.
TEST(CVcoShaperHeadless, LoadedShaperAndCustomWavePlayAfterTheWorkersNextRuns)
{
    constexpr int kTicks = 120;
    const auto configure = [](osctest::OscPlugIn& synth)
    {
        synth.Set(1, CVco::kOnOffId, 1.0f);
        for (const int osc : {0, 1})
        {
            synth.Set(osc, CVco::kWaveId, static_cast<float>(CVco::kFirstCustomWave));
            synth.Set(osc, CVco::kGainId, 1.0f);
            synth.Set(osc, CVco::kPanId, static_cast<float>(osc));
        }
        synth.Set(1, CVco::kShaperId,
                  static_cast<float>(synth.PlugIn().GetWaveShaperMgr()->GetShaper(0)->GetId()));
        synth.Set(1, CVco::kShaperDepthId, 1.0f);
        synth.RenderVoices(200);
    };
    const auto play = [](osctest::OscPlugIn& synth)
    {
        synth.NoteOn(57);
        osctest::Stereo out = synth.RenderVoices(kTicks);
        synth.PlugIn().GetPolySynth()->GetChannelMgr().AllNotesOff();
        return out;
    };

    osctest::OscPlugIn source;
    source.PlugIn().GetRebuildService().SetExternalDriver(true);
    configure(source);
    vmWaveShaper* shaper = source.PlugIn().GetWaveShaperMgr()->GetShaper(0);
    shaper->FindParameter(vmWaveShaper::kMixId)->SetValue(0.0f);
    shaper->FindParameter(vmWaveShaper::kSaturationId)->SetValue(0.0f);
    shaper->FindParameter(vmWaveShaper::kDryWetId)->SetValue(1.0f);
    CWaveGeneratorGui* generator = source.PlugIn().GetWaveLab()->GetGenerator(0);
    generator->FindParameter(CWaveGeneratorGui::kFirstHarmonicId + 1)->SetValue(0.8f);
    generator->FindParameter(CWaveGeneratorGui::kFirstHarmonicId + 4)->SetValue(0.5f);
    source.PlugIn().GetRebuildService().RunPending();
    const osctest::Stereo saved = play(source);
    void* data = nullptr;
    const vst::int32 size = source.PlugIn().getChunk(&data, true);
    ASSERT_GT(size, 0);
    std::vector<unsigned char> chunk(static_cast<unsigned char*>(data),
                                     static_cast<unsigned char*>(data) + size);

    osctest::OscPlugIn target;
    vmDeferredRebuild& worker = target.PlugIn().GetRebuildService();
    ASSERT_TRUE(worker.IsWorkerRunning());
    configure(target);
    const std::size_t from =
        static_cast<std::size_t>(20 * target.PlugIn().GetSampleRateInfo().GetSamplesPerTick());
    // The instance's own curve and wave sound otherwise.
    const osctest::Stereo own = play(target);
    ASSERT_GT(SpectrumDistance(saved.left, own.left, from), 0.05);
    ASSERT_GT(SpectrumDistance(saved.right, own.right, from), 0.05);

    target.PlugIn().setChunk(chunk.data(), size, true);
    const auto loaded = std::chrono::steady_clock::now();
    // Any run that began after the load rebuilds what it marked; the second run after the load is the latest
    // that can (the first may have passed those tables just before the load). Runs come every 100 ms.
    const unsigned runs = worker.GetRunCount();
    for (int wait = 0; wait < 1000 && worker.GetRunCount() < runs + 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(worker.GetRunCount(), runs + 2);
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - loaded)
            .count();
    const osctest::Stereo played = play(target);
    EXPECT_LT(SpectrumDistance(saved.left, played.left, from), 1e-3) << "after " << elapsedMs << " ms";
    EXPECT_LT(SpectrumDistance(saved.right, played.right, from), 1e-3) << "after " << elapsedMs << " ms";
    // And the right side is the left one through sign(x) x^4.
    EXPECT_LT(MaxDifference(played.right, ExpectedShaped(played.left, 1.0, 1.0), from), 5e-4 * kBusGain);
}
