// The filter channel on the engine's white noise: the measured responses of every type, the four-lane
// kernels against their scalar twins, the resonant tail dying to exact zeros, quiet signals passing, and
// nothing but finite values under extreme settings.

#include "engine/core/services/vmFloatModeGuard.h"
#include "engine/dsp/filter/vmBiquadQuadLanesAvx.h"
#include "engine/dsp/filter/vmFilterCurves.h"
#include "support/AudioAnalysis.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using filtertest::FilterRig;
using filtertest::Settings;

namespace
{
using filtertest::kFftSize;
using filtertest::kRate;
constexpr std::size_t kFrames = 1 << 17;
// With saturation 0 the input stage drives by 0.8 and makes up nothing.
const double kPassbandDb = audiotest::ToDb(0.8);

std::vector<double> MeasureResponse(const Settings& s)
{
    FilterRig rig;
    rig.Apply(s);
    // Quiet enough to stay in the soft clipper's linear range.
    const std::vector<float> noise = rig.Noise(kFrames, 0.25f);
    std::vector<float> outL;
    std::vector<float> outR;
    const vmFloatModeGuard floatMode;
    rig.Render(noise, noise, outL, outR);
    const std::vector<float> input(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(outL.size()));
    return audiotest::ResponseDb(input, outL, kFftSize);
}

double CrossingBelowPassband(const std::vector<double>& r, double passDb, double fromHz)
{
    return audiotest::CrossingHz(r, passDb - 3.0, fromHz, kFftSize, kRate);
}
} // namespace

TEST(CVcfChannelStereo, LowAndHighPassCornersAtNominal1kHz)
{
    filtertest::ExpectCornersAtNominal1kHz(MeasureResponse);
}

TEST(CVcfChannelStereo, LowPassCornersAbove10kHzLieLow)
{
    // The cotangent's extended last segment puts a 12 kHz low pass about 10 % low.
    Settings s;
    s.type = CVcf::kTypeLowPass12;
    s.cutoff = FrequencyToNorm(12000.0f);
    const std::vector<double> r = MeasureResponse(s);
    const double passDb = audiotest::MeanDb(r, 60.0, 1000.0, kFftSize, kRate);
    const double cornerHz = CrossingBelowPassband(r, passDb, 2000.0);
    EXPECT_GT(cornerHz, 12000.0 * 0.85);
    EXPECT_LT(cornerHz, 12000.0 * 0.95);
}

TEST(CVcfChannelStereo, BandPassAndBandStopActBetweenTheirCorners)
{
    // Cutoff 1 kHz, width 0.15: the corners lie near 407 Hz and 2.58 kHz on the cutoff curve.
    const float cutoff = FrequencyToNorm(1000.0f);
    const double lowCornerHz = NormToFrequency(cutoff - 0.15f);
    const double highCornerHz = NormToFrequency(cutoff + 0.15f);
    const double centreHz = std::sqrt(lowCornerHz * highCornerHz);
    for (int type : {CVcf::kTypeBandPass12, CVcf::kTypeBandPass24})
    {
        SCOPED_TRACE(type);
        Settings s;
        s.type = type;
        s.cutoff = cutoff;
        const std::vector<double> r = MeasureResponse(s);
        const double centreDb = audiotest::ResponseAt(r, centreHz, kFftSize, kRate);
        EXPECT_NEAR(centreDb, kPassbandDb, 1.5);
        EXPECT_LT(audiotest::ResponseAt(r, lowCornerHz / 4.0, kFftSize, kRate), centreDb - 12.0);
        EXPECT_LT(audiotest::ResponseAt(r, highCornerHz * 4.0, kFftSize, kRate), centreDb - 12.0);
    }
    for (int type : {CVcf::kTypeBandStop12, CVcf::kTypeBandStop24})
    {
        SCOPED_TRACE(type);
        Settings s;
        s.type = type;
        s.cutoff = cutoff;
        const std::vector<double> r = MeasureResponse(s);
        const double lowDb = audiotest::MeanDb(r, 40.0, 100.0, kFftSize, kRate);
        const double highDb = audiotest::MeanDb(r, 15000.0, 19000.0, kFftSize, kRate);
        EXPECT_NEAR(lowDb, kPassbandDb, 0.5);
        // The 24 dB band stop takes its high pass from the raw input: no drive there.
        EXPECT_NEAR(highDb, type == CVcf::kTypeBandStop24 ? 0.0 : kPassbandDb, 0.5);
        EXPECT_LT(audiotest::ResponseAt(r, centreHz, kFftSize, kRate), lowDb - 6.0);
    }
}

TEST(CVcfChannelStereo, OffPassesTheInputTimesTheGainWhateverTheSettings)
{
    FilterRig rig;
    Settings s;
    s.type = CVcf::kTypeOff;
    s.resonance = 1.0f;
    s.saturation = 1.0f;
    rig.Apply(s);
    rig.Channel().SetGain(0.33f);
    const std::vector<float> left = rig.Noise(4410, 1.0f, 0);
    const std::vector<float> right = rig.Noise(4410, 1.0f, 1);
    std::vector<float> outL;
    std::vector<float> outR;
    rig.Render(left, right, outL, outR);
    for (std::size_t i = 0; i < outL.size(); ++i)
    {
        ASSERT_FLOAT_EQ(outL[i], left[i] * 0.33f);
        ASSERT_FLOAT_EQ(outR[i], right[i] * 0.33f);
    }
}

TEST(CVcfChannelStereo, OrderAndInvertDoNotChangeAListedType)
{
    std::vector<float> reference;
    for (float order : {0.0f, 1.0f})
    {
        for (float invert : {0.0f, 1.0f})
        {
            FilterRig rig;
            Settings s;
            s.type = CVcf::kTypeLowPass24;
            s.resonance = 0.5f;
            rig.Apply(s);
            rig.Set(CVcf::kOrderId, order);
            rig.Set(CVcf::kInvertId, invert);
            const std::vector<float> noise = rig.Noise(4410, 0.5f);
            std::vector<float> outL;
            std::vector<float> outR;
            rig.Render(noise, noise, outL, outR);
            if (reference.empty())
                reference = outL;
            EXPECT_EQ(outL, reference);
        }
    }
}

TEST(CVcfChannelStereo, FourLaneKernelsMatchTheirScalarTwins)
{
    const int types[] = {CVcf::kTypeLowPass12,  CVcf::kTypeHighPass12, CVcf::kTypeBandPass12,
                         CVcf::kTypeBandStop12, CVcf::kTypeLowPass24,  CVcf::kTypeHighPass24,
                         CVcf::kTypeBandPass24, CVcf::kTypeBandStop24};
    const vmFloatModeGuard floatMode;
    for (int type : types)
    {
        SCOPED_TRACE(type);
        std::vector<float> outputs[2][2];
        for (int form = 0; form < 2; ++form)
        {
            FilterRig rig(44100.0f, form == 0);
            Settings s;
            s.type = type;
            s.resonance = 0.9f;
            s.saturation = 0.4f;
            rig.Apply(s);
            // Loud enough to reach the soft clipper; the cutoff sweeps so that the interpolation runs.
            const std::vector<float> left = rig.Noise(8820, 1.2f, 0);
            const std::vector<float> right = rig.Noise(8820, 1.2f, 1);
            const int n = rig.TickFrames();
            for (std::size_t start = 0; start + n <= left.size(); start += n)
            {
                const float sweep = 0.2f + 0.6f * static_cast<float>(start) / static_cast<float>(left.size());
                rig.Set(CVcf::kCutoffLId, sweep);
                rig.Set(CVcf::kCutoffRId, 1.0f - sweep);
                std::vector<float> l(left.begin() + start, left.begin() + start + n);
                std::vector<float> r(right.begin() + start, right.begin() + start + n);
                std::vector<float> oL;
                std::vector<float> oR;
                rig.Render(l, r, oL, oR);
                outputs[form][0].insert(outputs[form][0].end(), oL.begin(), oL.end());
                outputs[form][1].insert(outputs[form][1].end(), oR.begin(), oR.end());
            }
        }
        for (int side = 0; side < 2; ++side)
        {
            const std::vector<float>& a = outputs[0][side];
            const std::vector<float>& b = outputs[1][side];
            ASSERT_EQ(a.size(), b.size());
            float peak = 0.0f;
            for (float v : b)
                peak = std::max(peak, std::fabs(v));
            ASSERT_GT(peak, 0.01f);
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_NEAR(a[i], b[i], 1e-5f * peak) << "frame " << i;
        }
    }
}

TEST(CVcfChannelStereo, ResonantTailReachesExactZerosInBothForms)
{
    for (bool fourLane : {true, false})
    {
        SCOPED_TRACE(fourLane);
        FilterRig rig(44100.0f, fourLane);
        Settings s;
        s.type = CVcf::kTypeLowPass24;
        s.cutoff = 0.05f;
        s.resonance = 1.0f;
        s.saturation = 1.0f;
        rig.Apply(s);
        std::vector<float> outL;
        std::vector<float> outR;
        const std::vector<float> loud = rig.Noise(4410, 1.0f);
        // The scalar form flushes by itself; the four-lane form needs the block's flush-to-zero mode.
        std::unique_ptr<vmFloatModeGuard> floatMode;
        if (fourLane)
            floatMode = std::make_unique<vmFloatModeGuard>();
        rig.Render(loud, loud, outL, outR);
        const std::vector<float> silence(static_cast<std::size_t>(rig.TickFrames()), 0.0f);
        int ticks = 0;
        bool silent = false;
        // At most ten seconds.
        for (; ticks < 10000 && !silent; ++ticks)
        {
            rig.Render(silence, silence, outL, outR);
            silent = std::all_of(outL.begin(), outL.end(), [](float v) { return v == 0.0f; }) &&
                     std::all_of(outR.begin(), outR.end(), [](float v) { return v == 0.0f; });
        }
        EXPECT_TRUE(silent) << "after " << ticks << " ticks";
    }
}

TEST(CVcfChannelStereo, QuietSignalsPassAtThePassbandGain)
{
    // About -200 dB: far below hearing, but a filter must not treat a quiet signal as nothing.
    FilterRig rig;
    Settings s;
    s.type = CVcf::kTypeLowPass12;
    s.cutoff = 1.0f;
    rig.Apply(s);
    std::vector<float> tone(static_cast<std::size_t>(rig.TickFrames()) * 200);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 1e-10f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 200.0 * i / kRate));
    std::vector<float> outL;
    std::vector<float> outR;
    const vmFloatModeGuard floatMode;
    rig.Render(tone, tone, outL, outR);
    const std::size_t skip = outL.size() / 2;
    const double gain = audiotest::Rms(audiotest::Slice(outL, skip, outL.size())) /
                        audiotest::Rms(audiotest::Slice(tone, skip, outL.size()));
    EXPECT_NEAR(audiotest::ToDb(gain), kPassbandDb, 0.2);
}

TEST(CVcfChannelStereo, SaturationChangesDuringANoteTakeEffect)
{
    // A steady level through a wide-open low pass without resonance leaves at drive x makeup, so every
    // setting shows in the output once the filter has settled; a setting held from the tick before must
    // give the same level as one just made.
    constexpr float kLevel = 0.1f;
    for (bool fourLane : {true, false})
    {
        SCOPED_TRACE(fourLane ? "four lanes" : "scalar");
        FilterRig rig(44100.0f, fourLane);
        Settings s;
        s.type = CVcf::kTypeLowPass24;
        s.cutoff = 1.0f;
        rig.Apply(s);
        const std::vector<float> steady(static_cast<std::size_t>(rig.TickFrames()) * 100, kLevel);
        std::vector<float> outL;
        std::vector<float> outR;
        for (float saturation : {0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.3f})
        {
            SCOPED_TRACE(saturation);
            rig.Set(CVcf::kSaturationId, saturation);
            rig.Render(steady, steady, outL, outR);
            const float expected = kLevel * (saturation + 0.8f) / (0.5f * saturation + 1.0f);
            EXPECT_NEAR(outL.back(), expected, 1e-5f);
            EXPECT_NEAR(outR.back(), expected, 1e-5f);
        }
    }
}

TEST(CVcfChannelStereo, StaysFiniteUnderExtremeSettings)
{
    const float rates[] = {32000.0f, 44100.0f, 192000.0f};
    const int types[] = {CVcf::kTypeLowPass12,  CVcf::kTypeHighPass12, CVcf::kTypeBandPass12,
                         CVcf::kTypeBandStop12, CVcf::kTypeLowPass24,  CVcf::kTypeHighPass24,
                         CVcf::kTypeBandPass24, CVcf::kTypeBandStop24};
    const float cutoffs[] = {0.0f, 1.0f};
    const float levels[] = {1e-30f, 1000.0f};
    const vmFloatModeGuard floatMode;
    for (float rate : rates)
    {
        for (int type : types)
        {
            for (float cutoff : cutoffs)
            {
                for (float level : levels)
                {
                    SCOPED_TRACE(::testing::Message()
                                 << rate << " " << type << " " << cutoff << " " << level);
                    FilterRig rig(rate);
                    Settings s;
                    s.type = type;
                    s.cutoff = cutoff;
                    s.resonance = 1.0f;
                    s.saturation = 1.0f;
                    s.width = 0.5f;
                    rig.Apply(s);
                    const std::vector<float> noise = rig.Noise(static_cast<std::size_t>(rate / 10), level);
                    std::vector<float> outL;
                    std::vector<float> outR;
                    rig.Render(noise, noise, outL, outR);
                    for (std::size_t i = 0; i < outL.size(); ++i)
                    {
                        ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "frame " << i;
                        // The band stop's raw high-pass path passes the loud input unclipped.
                        ASSERT_LT(std::fabs(outL[i]), 4.0f * std::max(level, 1.0f));
                    }
                }
            }
        }
    }
}

namespace
{
// Filters side by side, as the same filter of several voices runs: each rig's channel gets its own noise,
// one tick at a time, and either ProcessGroup runs them all or Process runs one after the other. Returns
// every output, tick after tick. fadeAtTick: the fading channel starts to fade out before that tick (-1:
// never).
std::vector<float> RenderGroup(const std::vector<Settings>& settings, bool fourLane, bool wide, bool together,
                               int fadeAtTick, std::size_t fading = 0)
{
    std::vector<std::unique_ptr<FilterRig>> rigs;
    std::vector<std::vector<float>> noise;
    for (std::size_t r = 0; r < settings.size(); ++r)
    {
        rigs.push_back(std::make_unique<FilterRig>(44100.0f, fourLane));
        rigs.back()->Channel().SetWideLanes(wide);
        EXPECT_EQ(rigs.back()->Channel().UsesWideLanes(), wide);
        rigs.back()->Apply(settings[r]);
        noise.push_back(rigs.back()->Noise(4400, 1.2f, static_cast<int>(3 * r)));
    }
    const int n = rigs[0]->TickFrames();
    std::vector<float> out;
    for (int tick = 0; tick < 100; ++tick)
    {
        for (std::size_t r = 0; r < rigs.size(); ++r)
        {
            FilterRig& rig = *rigs[r];
            // The cutoffs sweep, up on one side and down on the other, so the coefficients move within
            // every tick, in some lanes and not in others.
            const float sweep = 0.002f * static_cast<float>(tick) * (r % 2 == 0 ? 1.0f : -1.0f);
            rig.Set(r % 3 == 2 ? CVcf::kCutoffRId : CVcf::kCutoffLId, settings[r].cutoff + sweep);
            if (tick == fadeAtTick && r == fading)
                rig.Channel().StartFadeOut();
            const std::size_t offset = static_cast<std::size_t>(tick * n);
            const std::vector<float>& in = noise[r];
            std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(offset), n, rig.Input().GetLeft());
            std::transform(in.begin() + static_cast<std::ptrdiff_t>(offset),
                           in.begin() + static_cast<std::ptrdiff_t>(offset) + n, rig.Input().GetRight(),
                           [](float v) { return -0.5f * v; });
            rig.Output().Clear();
        }
        if (together)
        {
            std::vector<CVoiceFilterChannel*> channels;
            for (const auto& rig : rigs)
                channels.push_back(&rig->Channel());
            channels[0]->ProcessGroup(channels.data(), static_cast<int>(channels.size()));
        }
        else
        {
            for (const auto& rig : rigs)
                rig->Channel().Process();
        }
        for (const auto& rig : rigs)
        {
            out.insert(out.end(), rig->Output().GetLeft(), rig->Output().GetLeft() + n);
            out.insert(out.end(), rig->Output().GetRight(), rig->Output().GetRight() + n);
        }
    }
    return out;
}

// Channels processed as a group give, bit for bit, what each gives on its own: in the lanes where
// consecutive channels of one order run a low or high pass or the same band kernel, one after the other
// otherwise (other kernels or orders, a fade-out). wide: low and high passes in the lanes step in AVX.
void ExpectGroupsSoundAsEachAlone(bool fourLane, bool wide)
{
    struct Case
    {
        std::vector<int> types;
        int fadeAtTick;
        std::size_t fading;
    };
    const int lp24 = CVcf::kTypeLowPass24;
    const int hp24 = CVcf::kTypeHighPass24;
    const int lp12 = CVcf::kTypeLowPass12;
    const int hp12 = CVcf::kTypeHighPass12;
    const Case cases[] = {
        {{lp24, lp24}, -1, 0},
        {{lp12, hp12}, -1, 0},
        {{hp24, lp24, lp24}, -1, 0},
        {{lp24, hp24, lp24, hp24}, -1, 0},
        {{lp12, lp12, hp12, lp12}, -1, 0},
        // Band pass and band stop of either order, in runs of their own.
        {{CVcf::kTypeBandPass12, CVcf::kTypeBandPass12, CVcf::kTypeBandPass12}, -1, 0},
        {{CVcf::kTypeBandPass24, CVcf::kTypeBandPass24, CVcf::kTypeBandPass24, CVcf::kTypeBandPass24}, -1, 0},
        {{CVcf::kTypeBandStop12, CVcf::kTypeBandStop12, CVcf::kTypeBandPass12, CVcf::kTypeBandPass12}, -1, 0},
        {{CVcf::kTypeBandStop24, CVcf::kTypeBandStop24, CVcf::kTypeBandStop24}, 40, 2},
        // Runs broken by another order, another kernel, a channel that is off.
        {{lp24, lp12, lp12, lp24}, -1, 0},
        {{lp24, CVcf::kTypeBandPass12, lp24, lp24}, -1, 0},
        {{CVcf::kTypeBandStop24, CVcf::kTypeOff, lp24, hp24}, -1, 0},
        // A fade-out in the middle of a run: the fading channel's tick renders alone.
        {{lp24, lp24, lp24, lp24}, 40, 1},
        {{lp24, lp24}, 40, 0},
        // More channels than lanes: a run of four, then the rest, one of them fading.
        {{lp24, hp24, lp24, lp24, hp24, lp24}, 40, 4},
    };
    const vmFloatModeGuard floatMode;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << " fade " << c.fadeAtTick
                                        << (wide       ? " AVX"
                                            : fourLane ? " four-lane"
                                                       : " scalar"));
        std::vector<Settings> settings;
        for (std::size_t r = 0; r < c.types.size(); ++r)
        {
            Settings s;
            s.type = c.types[r];
            s.cutoff = 0.3f + 0.13f * static_cast<float>(r);
            s.resonance = r % 2 == 0 ? 0.9f : 0.6f;
            s.saturation = 0.35f * static_cast<float>(r % 3);
            s.width = 0.05f + 0.04f * static_cast<float>(r);
            settings.push_back(s);
        }
        const std::vector<float> apart = RenderGroup(settings, fourLane, wide, false, c.fadeAtTick, c.fading);
        const std::vector<float> together =
            RenderGroup(settings, fourLane, wide, true, c.fadeAtTick, c.fading);
        ASSERT_GT(audiotest::Rms(apart), 0.01);
        EXPECT_EQ(together, apart);
    }
}
} // namespace

TEST(CVcfChannelStereo, GroupsOfChannelsSoundAsEachAlone)
{
    ExpectGroupsSoundAsEachAlone(true, false);
    ExpectGroupsSoundAsEachAlone(false, false);
}

// The AVX form of the lanes against each channel alone; runs wherever the processor has AVX (CI's do).
TEST(CVcfChannelStereo, GroupsInAvxLanesSoundAsEachAlone)
{
    if (!WideLanesAvx())
        GTEST_SKIP() << "this processor has no AVX: the four-lane form runs instead";
    RecordProperty("lanes", "AVX");
    std::printf("the AVX lanes ran\n");
    ExpectGroupsSoundAsEachAlone(true, true);
}
