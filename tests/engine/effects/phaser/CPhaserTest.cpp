// The phaser in a slot at 48 kHz: its flat all-pass level, the peak and notch its corner puts into the mix,
// the LFO sweeping the corners (in phase or opposed), the feedback loop that must never run away, resets,
// sample-rate changes and its data files.

#include "engine/effects/phaser/CPhaser.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/modulation/lfo/CLfo.h"
#include "support/AudioAnalysis.h"
#include "support/EffectTestSupport.h"
#include "tests/engine/effects/phaser/PhaserTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

using effecttest::Noise;
using effecttest::SlotFixture;
using effecttest::Stereo;
using phasertest::Envelope;
using phasertest::RepeatLag;

namespace
{
using P = CPhaser;

constexpr double kRate = 48000.0;
// Without feedback the chain's response has died away long before this, even at 192 kHz.
constexpr int kImpulseFrames = 4096;

CPhaser& SelectPhaser(SlotFixture& f)
{
    f.SetType(CEffectMgr::kTypePhaser);
    return *f.slot->GetPhaser();
}

// A phaser whose corners stand still, settled at the given settings.
CPhaser& StaticPhaser(SlotFixture& f, float offset, float dryWet, float feedback)
{
    CPhaser& phaser = SelectPhaser(f);
    phaser.SetParameterValue(P::kDepthId, 0.0f);
    phaser.SetParameterValue(P::kOffsetId, offset);
    phaser.SetParameterValue(P::kDryWetId, dryWet);
    phaser.SetParameterValue(P::kFeedbackId, feedback);
    f.Settle();
    return phaser;
}

Stereo Sine(int frames, double freqHz, double rateHz, float amplitude = 1.0f)
{
    Stereo s(frames);
    for (int i = 0; i < frames; ++i)
        s.left[i] = s.right[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * freqHz * i / rateHz));
    return s;
}

Stereo Impulse(int frames)
{
    Stereo s(frames);
    s.left[0] = s.right[0] = 1.0f;
    return s;
}

// |H(f)| of a system from its impulse response h (long enough to have died away).
double Magnitude(const std::vector<float>& h, double freqHz, double rateHz)
{
    std::complex<double> sum = 0.0;
    const double w = -2.0 * M_PI * freqHz / rateHz;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, w * static_cast<double>(n));
    return std::abs(sum);
}

// The frequency in [fromHz, toHz] where |H| is largest (sign 1) or smallest (sign -1): 10 Hz steps, then
// 1 Hz steps around the best of them.
double Extremum(const std::vector<float>& h, double fromHz, double toHz, double rateHz, int sign)
{
    double bestHz = fromHz;
    double best = -1e300;
    const auto search = [&](double from, double to, double step)
    {
        for (double hz = from; hz <= to; hz += step)
        {
            const double v = sign * Magnitude(h, hz, rateHz);
            if (v > best)
            {
                best = v;
                bestHz = hz;
            }
        }
    };
    search(fromHz, toHz, 10.0);
    search(bestHz - 10.0, bestHz + 10.0, 1.0);
    return bestHz;
}
} // namespace

TEST(CPhaser, WithoutDepthAndFeedbackTheWetPathIsFlatAtSixTenths)
{
    // Three all-passes pass every frequency at unit gain; the chain hears the input at 0.6. Whole cycles
    // of each frequency in the measured window (a multiple of 20 Hz in 50 ms).
    SlotFixture f;
    StaticPhaser(f, 0.5f, 1.0f, 0.0f);
    for (double hz : {60.0, 440.0, 1000.0, 3300.0, 9000.0, 18000.0})
    {
        const Stereo in = Sine(4800, hz, kRate);
        const Stereo out = f.Render(in);
        for (const auto* channel : {&out.left, &out.right})
        {
            const double gain = audiotest::Rms(audiotest::Slice(*channel, 2400, 4800)) /
                                audiotest::Rms(audiotest::Slice(in.left, 2400, 4800));
            EXPECT_NEAR(gain, 0.6, 0.6 * 0.005) << hz;
        }
    }
}

TEST(CPhaser, StaticCornerPeaksAndNotchesTheHalfMixAtEveryRate)
{
    // Offset 0.5 puts the corner at 971 Hz. Half the mix wet, the chain's phase of 0 and -pi give a peak
    // of 0.8 near 1119 Hz and a notch of 0.2 near 3310 Hz; the corner keeps its Hz at every rate, and the
    // chain's coefficient mapping moves the two only a little.
    for (float rateHz : {48000.0f, 32000.0f, 96000.0f, 192000.0f})
    {
        SlotFixture f(rateHz);
        StaticPhaser(f, 0.5f, 0.5f, 0.0f);
        const std::vector<float> h = f.Render(Impulse(kImpulseFrames)).left;
        const double peakHz = Extremum(h, 500.0, 2000.0, rateHz, 1);
        const double notchHz = Extremum(h, 2000.0, 8000.0, rateHz, -1);
        EXPECT_NEAR(peakHz, 1119.0, 1119.0 * 0.03) << rateHz;
        EXPECT_NEAR(notchHz, 3310.0, 3310.0 * 0.03) << rateHz;
        EXPECT_NEAR(Magnitude(h, peakHz, rateHz), 0.8, 0.005) << rateHz;
        EXPECT_NEAR(Magnitude(h, notchHz, rateHz), 0.2, 0.005) << rateHz;
    }
}

TEST(CPhaser, ANewSampleRateKeepsTheCornerInHertz)
{
    SlotFixture f;
    StaticPhaser(f, 0.5f, 0.5f, 0.0f);
    f.Render(Noise(4800, 1.0f));
    testsupport::ApplySampleRate(*f.env, 96000.0f);
    // The chains were cleared with the change: the impulse response is the system's own.
    const std::vector<float> h = f.Render(Impulse(kImpulseFrames)).left;
    EXPECT_NEAR(Extremum(h, 500.0, 2000.0, 96000.0, 1), 1120.5, 1120.5 * 0.01);
    EXPECT_NEAR(Extremum(h, 2000.0, 8000.0, 96000.0, -1), 3350.0, 3350.0 * 0.01);
}

TEST(CPhaser, TheDefaultLfoSweepRepeatsEveryTwoSeconds)
{
    // The LFO's own default rate is 0.5 Hz: the 10 ms level of a 1 kHz sine repeats after 200 frames.
    SlotFixture f;
    SelectPhaser(f);
    const std::vector<float> out = f.Render(Sine(static_cast<int>(2.5 * kRate), 1000.0, kRate)).left;
    const std::vector<double> envelope = Envelope(out, 480);
    ASSERT_GE(envelope.size(), 250u);
    const auto [low, high] = std::minmax_element(envelope.begin(), envelope.end());
    EXPECT_GT(*high / *low, 2.0); // the sweep moves the level clearly
    const int lag = RepeatLag(envelope, 180, 220, 30);
    EXPECT_NEAR(lag * 0.01, 2.0, 2.0 * 0.02);
}

TEST(CPhaser, InPhaseChannelsStayEqualAndOpposedOnesDiffer)
{
    struct Case
    {
        float modulation;
        bool equal;
    };
    const Case cases[] = {{P::kModulationInPhase, true}, {P::kModulationOpposed, false}};
    for (const Case& c : cases)
    {
        SlotFixture f;
        CPhaser& phaser = SelectPhaser(f);
        phaser.GetLfo().SetParameterValue(CLfo::kRateId, 4.0f);
        phaser.SetParameterValue(P::kDepthId, 1.0f);
        phaser.SetParameterValue(P::kModulationId, c.modulation);
        f.Settle();
        const Stereo out = f.Render(Sine(24000, 1000.0, kRate));
        const double worstDb =
            phasertest::WorstDifferenceDb(Envelope(out.left, 480), Envelope(out.right, 480));
        if (c.equal)
            EXPECT_EQ(out.left, out.right);
        else
            EXPECT_GT(worstDb, 3.0);
        // The corners: together, or mirrored around the offset.
        const float l = phaser.GetCornerPosition(0);
        const float r = phaser.GetCornerPosition(1);
        EXPECT_NEAR(c.equal ? l - r : l + r - 1.0f, 0.0f, 1e-6f) << c.modulation;
    }
}

TEST(CPhaser, FullDepthSwingsTheCornerAcrossTheCurveAndNoFurther)
{
    // At Offset 0.5 and Depth 1 the corner position sweeps 0.02..0.98; at 0.2 it stays 0.02..0.38.
    struct Case
    {
        float offset;
        float low;
        float high;
    };
    const Case cases[] = {{0.5f, 0.02f, 0.98f}, {0.2f, 0.02f, 0.38f}, {0.8f, 0.62f, 0.98f}};
    for (const Case& c : cases)
    {
        SlotFixture f;
        CPhaser& phaser = SelectPhaser(f);
        phaser.GetLfo().SetParameterValue(CLfo::kRateId, 10.0f);
        phaser.GetLfo().SetParameterValue(CLfo::kWaveId, CLfo::kWaveSquare);
        phaser.SetParameterValue(P::kDepthId, 1.0f);
        phaser.SetParameterValue(P::kOffsetId, c.offset);
        f.Settle();
        float low = 1.0f;
        float high = 0.0f;
        for (int tick = 0; tick < 300; ++tick)
        {
            f.RenderSilence(f.SamplesPerTick());
            low = std::min(low, phaser.GetCornerPosition(0));
            high = std::max(high, phaser.GetCornerPosition(0));
        }
        EXPECT_NEAR(low, c.low, 1e-5f) << c.offset;
        EXPECT_NEAR(high, c.high, 1e-5f) << c.offset;
    }
}

TEST(CPhaser, DryWetZeroIsTheInputWhateverTheRest)
{
    SlotFixture f;
    CPhaser& phaser = SelectPhaser(f);
    phaser.SetParameterValue(P::kDryWetId, 0.0f);
    phaser.SetParameterValue(P::kFeedbackId, P::kMaxFeedback);
    phaser.SetParameterValue(P::kDepthId, 1.0f);
    phaser.SetParameterValue(P::kModulationId, P::kModulationOpposed);
    phaser.GetLfo().SetParameterValue(CLfo::kRateId, 20.0f);
    f.Settle();
    const Stereo in = Noise(9600, 4.0f);
    const Stereo out = f.Render(in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

TEST(CPhaser, FeedbackNeverRunsAwayEvenWhenItsValueBypassesTheRange)
{
    // The loop is the chain (unit gain) times Feedback: at most 0.99, so loud noise followed by silence
    // dies away at every rate and corner. Values past the range are refused, or (from a buddy, which skips
    // the check) held at the top.
    struct Case
    {
        float rateHz;
        float offset;
        bool fromBuddy;
    };
    const Case cases[] = {{32000.0f, 0.2f, false},
                          {32000.0f, 0.8f, true},
                          {44100.0f, 0.5f, true},
                          {96000.0f, 0.8f, false},
                          {192000.0f, 0.2f, true}};
    for (const Case& c : cases)
    {
        SlotFixture f(c.rateHz);
        CPhaser& phaser = StaticPhaser(f, c.offset, 1.0f, 0.0f);
        CParameter& feedback = *phaser.FindParameter(P::kFeedbackId);
        feedback.SetNormalisedValue(1.0f);
        EXPECT_EQ(feedback.GetValue(), P::kMaxFeedback);
        feedback.SetValue(1.5f);
        EXPECT_TRUE(feedback.HasRangeError());
        if (c.fromBuddy)
            feedback.SetValueFromBuddy(1.5f, 0, nullptr);
        else
            feedback.SetValue(P::kMaxFeedback);
        f.Settle();
        const int window = static_cast<int>(c.rateHz / 20.0f);
        const Stereo loud = f.Render(Noise(2 * window, 4.0f));
        const Stereo tail = f.RenderSilence(6 * window);
        const double loudRms = audiotest::Rms(audiotest::Slice(loud.left, window, 2 * window));
        const double tailRms = audiotest::Rms(audiotest::Slice(tail.left, 5 * window, 6 * window));
        ASSERT_TRUE(audiotest::AllFinite(tail.left)) << c.rateHz;
        EXPECT_GT(loudRms, 1.0) << c.rateHz;
        EXPECT_LT(tailRms, 0.1 * loudRms) << c.rateHz << " " << c.offset;
    }
}

TEST(CPhaser, ExtremeSweepsOnLoudInputStayFiniteAndBounded)
{
    // A square LFO at its top rate jumps the corners across the whole curve at the highest feedback.
    for (float rateHz : {32000.0f, 192000.0f})
    {
        SlotFixture f(rateHz);
        CPhaser& phaser = SelectPhaser(f);
        phaser.GetLfo().SetParameterValue(CLfo::kRateId, P::kLfoMaxRateHz);
        phaser.GetLfo().SetParameterValue(CLfo::kWaveId, CLfo::kWaveSquare);
        phaser.SetParameterValue(P::kDepthId, 1.0f);
        phaser.SetParameterValue(P::kModulationId, P::kModulationOpposed);
        phaser.SetParameterValue(P::kFeedbackId, P::kMaxFeedback);
        phaser.SetParameterValue(P::kDryWetId, 1.0f);
        f.Settle();
        const Stereo out = f.Render(Noise(static_cast<int>(rateHz / 4.0f), 4.0f));
        ASSERT_TRUE(audiotest::AllFinite(out.left) && audiotest::AllFinite(out.right)) << rateHz;
        // A loop gain below 0.99 keeps the chain within 0.6 x 4 / (1 - 0.99).
        EXPECT_LT(std::max(audiotest::PeakAbs(out.left), audiotest::PeakAbs(out.right)), 240.0) << rateHz;
    }
}

TEST(CPhaser, ResetClearsTheChainsWhileTheLfoRunsOn)
{
    SlotFixture f;
    CPhaser& phaser = SelectPhaser(f);
    phaser.SetParameterValue(P::kFeedbackId, P::kMaxFeedback);
    phaser.GetLfo().SetParameterValue(CLfo::kRateId, 5.0f);
    f.Settle();
    f.Render(Noise(4800, 1.0f));
    const float lfoBefore = phaser.GetLfo().GetValue();
    EXPECT_TRUE(f.slot->AllNotesOff());
    const Stereo after = f.RenderSilence(4800);
    EXPECT_EQ(audiotest::PeakAbs(after.left) + audiotest::PeakAbs(after.right), 0.0);
    EXPECT_NE(phaser.GetLfo().GetValue(), lfoBefore);
}

TEST(CPhaser, ParametersListsAndDataFileGroups)
{
    SlotFixture f;
    CPhaser& phaser = *f.slot->GetPhaser();
    EXPECT_EQ(phaser.GetTypeId(), CEffectMgr::kTypePhaser);
    EXPECT_EQ(phaser.GetName(), "Phaser");
    EXPECT_EQ(phaser.GetLfo().GetId(), phaser.MakeChildId(0));
    EXPECT_EQ(phaser.GetLfo().GetName(), "LFO");
    // The degree sign is the single Latin-1 byte.
    char text[PAR_DISPLAY_TEXT_SIZE];
    CParameter& modulation = *phaser.FindParameter(P::kModulationId);
    modulation.GetDisplayText(text);
    EXPECT_STREQ(text, "0\xB0");
    modulation.SetValue(1.0f);
    modulation.GetDisplayText(text);
    EXPECT_STREQ(text, "180\xB0");
    // Defaults: the phaser's and its LFO's, which runs at 0.5 Hz.
    struct Default
    {
        const CParamContainer* container;
        int id;
        float value;
    };
    const Default defaults[] = {
        {&phaser, P::kFeedbackId, 0.85f},        {&phaser, P::kDepthId, 0.5f},
        {&phaser, P::kOffsetId, 0.5f},           {&phaser, P::kDryWetId, 0.5f},
        {&phaser.GetLfo(), CLfo::kRateId, 0.5f}, {&phaser.GetLfo(), CLfo::kPhaseId, 0.0f},
        {&phaser.GetLfo(), CLfo::kWaveId, 0.0f}};
    for (const Default& d : defaults)
        EXPECT_EQ(d.container->FindParameter(d.id)->GetValue(), d.value) << d.id;
    // Of both, only the LFO's Rate, PWM, Step Rate and Glide reach the host; the data files carry the
    // phaser under "ME" and its LFO under "LFO".
    const CParameterSet& set = phaser.GetParameterSet();
    EXPECT_EQ(set.GetCount(), 13);
    int automatable = 0;
    for (int i = 0; i < set.GetCount(); ++i)
    {
        const CParameter* pParameter = set.GetParameter(i);
        automatable += pParameter->IsAutomatable() ? 1 : 0;
        EXPECT_TRUE(!pParameter->IsAutomatable() || pParameter->GetContainer() == &phaser.GetLfo()) << i;
    }
    EXPECT_EQ(automatable, 4);
    EXPECT_EQ(set.FindParameter("ME", P::kFeedbackId), phaser.FindParameter(P::kFeedbackId));
    EXPECT_EQ(set.FindParameter("LFO", CLfo::kRateId), phaser.GetLfo().FindParameter(CLfo::kRateId));
}

TEST(CPhaser, DataFileRoundTripsBothGroups)
{
    SlotFixture f;
    auto& ui = dynamic_cast<vmHeadlessUi&>(f.env->GetUi());
    const std::string path = testing::TempDir() + "/phaser-data.vmd";
    CPhaser& phaser = *f.slot->GetPhaser();
    CLfo& lfo = phaser.GetLfo();
    struct Value
    {
        CParamContainer* container;
        int id;
        float written;
        float changed;
    };
    const Value values[] = {{&phaser, P::kFeedbackId, 0.3f, 0.9f}, {&phaser, P::kModulationId, 1.0f, 0.0f},
                            {&phaser, P::kDepthId, 0.25f, 0.75f},  {&phaser, P::kOffsetId, 0.7f, 0.3f},
                            {&phaser, P::kDryWetId, 0.8f, 0.1f},   {&lfo, CLfo::kRateId, 3.5f, 0.2f},
                            {&lfo, CLfo::kWaveId, 5.0f, 3.0f},     {&lfo, CLfo::kStepSyncId, 12.0f, 0.0f},
                            {&lfo, CLfo::kGlideId, 100.0f, 0.0f},  {&lfo, CLfo::kPhaseId, 0.25f, 0.75f}};
    for (const Value& v : values)
        v.container->SetParameterValue(v.id, v.written);
    ui.SetNextFileChoice(path);
    EXPECT_EQ(phaser.OnEvent(0, CEffect::kCommandWrite, nullptr), 1);
    for (const Value& v : values)
        v.container->SetParameterValue(v.id, v.changed);
    ui.SetNextFileChoice(path);
    EXPECT_EQ(phaser.OnEvent(0, CEffect::kCommandRead, nullptr), 1);
    for (const Value& v : values)
        EXPECT_EQ(v.container->FindParameter(v.id)->GetValue(), v.written) << v.id;
}
