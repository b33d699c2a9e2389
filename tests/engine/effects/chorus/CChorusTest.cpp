// The chorus in a slot at 48 kHz (48 samples per ms): the dry path's delay, the wet path one sample shorter,
// the dry ring through "Delay" changes, resets, loud input at extreme settings, sample-rate changes and its
// data files.

#include "engine/effects/chorus/CChorus.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/instance/CPlugIn.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/voice/osc/CVco.h"
#include "support/AllocationCounter.h"
#include "support/AudioAnalysis.h"
#include "support/ByteFixtures.h"
#include "support/EffectTestSupport.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using effecttest::Noise;
using effecttest::SlotFixture;
using effecttest::Stereo;

namespace
{
using C = CChorus;

// In the order of aggregate initialisation: type, delay, depth, feedback, hi pass, dry/wet.
struct Settings
{
    int mode = C::kTwoStage;
    float delayMs = 10.0f;
    float depth = 0.0f;
    float feedback = 0.0f;
    float highPass = 0.0f;
    float dryWet = 1.0f;
};

void Apply(CChorus& chorus, const Settings& s)
{
    chorus.SetParameterValue(C::kModeId, static_cast<float>(s.mode));
    chorus.SetParameterValue(C::kDelayId, s.delayMs);
    chorus.SetParameterValue(C::kDepthId, s.depth);
    chorus.SetParameterValue(C::kFeedbackId, s.feedback);
    chorus.SetParameterValue(C::kHighPassId, s.highPass);
    chorus.SetParameterValue(C::kDryWetId, s.dryWet);
}

CChorus& SelectChorus(SlotFixture& f, const Settings& s)
{
    CChorus& chorus = *f.slot->GetChorus();
    Apply(chorus, s);
    f.SetType(CEffectMgr::kTypeChorus);
    f.Settle();
    return chorus;
}

Stereo Impulse(int frames, int at = 0)
{
    Stereo s(frames);
    s.left[at] = 1.0f;
    s.right[at] = 1.0f;
    return s;
}

Stereo Constant(int frames, float value)
{
    Stereo s(frames);
    std::fill(s.left.begin(), s.left.end(), value);
    std::fill(s.right.begin(), s.right.end(), value);
    return s;
}

// The same noise on both channels.
Stereo MonoNoise(int frames)
{
    Stereo s = Noise(frames, 1.0f);
    s.right = s.left;
    return s;
}

// The delay of a wet-only channel in ms, measured every 5 ms over 4 ms windows: the first window searches
// lowLag..highLag, each later one near the lag before (the delay moves a few samples per window, and a
// narrow search keeps a chance match of the noise far away from winning). The wet path is one sample shorter
// than the delay it is set to: the sample is added back.
std::vector<double> MeasuredDelaysMs(const std::vector<float>& in, const std::vector<float>& out, int from,
                                     int lowLag, int highLag)
{
    const int hop = 240;
    const int window = 192;
    const int reach = 16;
    std::vector<double> delays;
    double lag = -1.0;
    for (int begin = from; begin + window <= static_cast<int>(out.size()); begin += hop)
    {
        const int low = lag < 0.0 ? lowLag : std::max(lowLag, static_cast<int>(lag) - reach);
        const int high = lag < 0.0 ? highLag : std::min(highLag, static_cast<int>(lag) + reach);
        lag = audiotest::BestLag(in, out, static_cast<std::size_t>(begin), window, low, high);
        delays.push_back((lag + 1.0) / 48.0);
    }
    return delays;
}

vmHeadlessUi& HeadlessUi(CAEEnv& env)
{
    return dynamic_cast<vmHeadlessUi&>(env.GetUi());
}

// A plug-in at 48 kHz whose oscillators all play in the middle into slot 1, set to type, with its chorus set
// as given.
std::unique_ptr<CPlugIn> PlugInWithSlot(int type, const Settings& s)
{
    auto plugin = testsupport::MakePlugIn();
    plugin->setSampleRate(48000.0f);
    plugin->resume();
    const float effect1 = 2.0f; // "Effect 1" among the oscillators' outputs
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        plugin->GetOscillator(i)->SetParameterValue(CVco::kOutputId, effect1);
        plugin->GetOscillator(i)->SetParameterValue(CVco::kPanId, 0.5f);
    }
    CEffectMgr& slot = *plugin->GetEffectSlot(0);
    Apply(*slot.GetChorus(), s);
    slot.GetTypeParameter()->SetValue(static_cast<float>(type));
    return plugin;
}

// Renders frames through processReplacing in blocks of 512, with a note struck at the start.
Stereo RenderNote(CPlugIn& plugin, int frames)
{
    miditest::HostEvents note;
    note.Midi(0, 0x90, 57, 100);
    plugin.processEvents(note.Get());
    Stereo out(frames);
    for (int done = 0; done < frames; done += 512)
    {
        float* outputs[2] = {out.left.data() + done, out.right.data() + done};
        plugin.processReplacing(nullptr, outputs, std::min(512, frames - done));
    }
    return out;
}
} // namespace

TEST(CChorus, DryWetZeroIsTheInputDelayedByDelay)
{
    struct Case
    {
        float rateHz;
        int mode;
        float delayMs;
        int delaySamples;
    };
    const Case cases[] = {{48000.0f, C::kTwoStage, 10.0f, 480},
                          {48000.0f, C::kFourStage, 1.0f, 48},
                          {48000.0f, C::kFlange, 50.0f, 2400},
                          {44100.0f, C::kTwoStage, 10.0f, 441},
                          {96000.0f, C::kFourStage, 7.5f, 720}};
    for (const Case& c : cases)
    {
        SlotFixture f(c.rateHz);
        SelectChorus(f, {c.mode, c.delayMs, 1.0f, 0.5f, 0.0f, 0.0f});
        const Stereo in = Noise(4 * c.delaySamples, 1.0f);
        const Stereo out = f.Render(in);
        for (int i = 0; i < in.Frames(); ++i)
        {
            const float left = i >= c.delaySamples ? in.left[i - c.delaySamples] : 0.0f;
            const float right = i >= c.delaySamples ? in.right[i - c.delaySamples] : 0.0f;
            ASSERT_EQ(out.left[i], left) << c.rateHz << " " << c.delayMs << " " << i;
            ASSERT_EQ(out.right[i], right) << c.rateHz << " " << c.delayMs << " " << i;
        }
    }
}

TEST(CChorus, WetPathAtDepthZeroIsOneSampleShorterThanTheDryPath)
{
    // Half wet: an impulse comes back from the wet line at 479 samples and from the dry line at 480.
    // "4-Stage" sums its two lines, 0.7 each.
    struct Case
    {
        int mode;
        float wetGain;
    };
    const Case cases[] = {{C::kTwoStage, 1.0f}, {C::kFlange, 1.0f}, {C::kFourStage, 1.4f}};
    for (const Case& c : cases)
    {
        SlotFixture f;
        Settings s;
        s.mode = c.mode;
        s.dryWet = 0.5f;
        SelectChorus(f, s);
        const Stereo out = f.Render(Impulse(960));
        for (int i = 0; i < out.Frames(); ++i)
        {
            const float expected = i == 479 ? 0.5f * c.wetGain : (i == 480 ? 0.5f : 0.0f);
            // 48 kHz gives 48.0000038 samples per ms: the wet read sits a hair off the whole sample.
            ASSERT_NEAR(out.left[i], expected, 1e-4f) << c.mode << " " << i;
            ASSERT_EQ(out.right[i], out.left[i]) << c.mode << " " << i;
        }
    }
}

TEST(CChorus, OneHertzLfoSwingsTheDelayByNinetyPercentOfDepthEachWay)
{
    // "2-Stage", wet only, Delay 10 ms, Depth 0.25: the left line's delay moves between 7.75 and 12.25 ms
    // once a second, the right one in the opposite direction.
    SlotFixture f;
    Settings s;
    s.depth = 0.25f;
    CChorus& chorus = SelectChorus(f, s);
    chorus.GetLfo()->SetParameterValue(CLfo::kRateId, 1.0f);
    const Stereo in = MonoNoise(61000);
    const Stereo out = f.Render(in);
    const std::vector<double> left = MeasuredDelaysMs(in.left, out.left, 800, 300, 660);
    const std::vector<double> right = MeasuredDelaysMs(in.right, out.right, 800, 300, 660);

    EXPECT_NEAR(*std::max_element(left.begin(), left.end()), 12.25, 0.05);
    EXPECT_NEAR(*std::min_element(left.begin(), left.end()), 7.75, 0.05);
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_NEAR(left[i] + right[i], 20.0, 0.1) << i;

    // The period, from the crossings of the centre (interpolated between measurements 5 ms apart).
    std::vector<double> crossings;
    for (std::size_t i = 1; i < left.size(); ++i)
    {
        const double a = left[i - 1] - 10.0;
        const double b = left[i] - 10.0;
        if ((a < 0.0) != (b < 0.0))
            crossings.push_back((static_cast<double>(i - 1) + a / (a - b)) * 0.005);
    }
    ASSERT_GE(crossings.size(), 2u);
    const double periodS =
        2.0 * (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    EXPECT_NEAR(periodS, 1.0, 0.02);
}

TEST(CChorus, FourStageSecondLineRunsAQuarterPeriodAhead)
{
    // A straight line passes the cubic interpolation unchanged, so with a ramp as input the wet output gives
    // the sum of the two lines' delays sample by sample. Each line swings by S = 0.9 x Depth x Delay (here
    // 108 samples); a quarter period apart, their mean swings by S / sqrt(2). In step it would not move at
    // all, in opposition it would swing by S.
    SlotFixture f;
    CChorus& chorus = SelectChorus(f, {C::kFourStage, 10.0f, 0.25f, 0.0f, 0.0f, 1.0f});
    chorus.GetLfo()->SetParameterValue(CLfo::kRateId, 1.0f);
    const float slope = 1e-4f;
    Stereo in(60000);
    for (int i = 0; i < in.Frames(); ++i)
        in.left[i] = in.right[i] = slope * static_cast<float>(i);
    const Stereo out = f.Render(in);
    double highest = -1e9;
    double lowest = 1e9;
    for (int i = 1000; i < in.Frames(); ++i)
    {
        // out = 0.7 (x(i - d1 + 1) + x(i - d2 + 1)) for a ramp x.
        const double sum = 2.0 + (2.0 * in.left[i] - out.left[i] / 0.7) / slope;
        const double mean = 0.5 * sum - 480.0;
        highest = std::max(highest, mean);
        lowest = std::min(lowest, mean);
    }
    const double swing = 0.9 * 0.25 * 10.0 * 48.0;
    EXPECT_NEAR(highest, swing / std::sqrt(2.0), 0.02 * swing);
    EXPECT_NEAR(lowest, -swing / std::sqrt(2.0), 0.02 * swing);
}

TEST(CChorus, FlangeMovesBothChannelsAlikeTheOtherTypesApart)
{
    struct Case
    {
        int mode;
        bool equal;
    };
    const Case cases[] = {{C::kFlange, true}, {C::kTwoStage, false}, {C::kFourStage, false}};
    for (const Case& c : cases)
    {
        SlotFixture f;
        Settings s;
        s.mode = c.mode;
        s.depth = 0.5f;
        CChorus& chorus = SelectChorus(f, s);
        chorus.GetLfo()->SetParameterValue(CLfo::kRateId, 2.0f);
        const Stereo out = f.Render(MonoNoise(12000));
        std::vector<float> difference(out.left.size());
        for (std::size_t i = 0; i < difference.size(); ++i)
            difference[i] = out.left[i] - out.right[i];
        if (c.equal)
            EXPECT_EQ(audiotest::PeakAbs(difference), 0.0) << c.mode;
        else
            EXPECT_GT(audiotest::Rms(difference), 0.1 * audiotest::Rms(out.left)) << c.mode;
    }
}

TEST(CChorus, DelayChangesKeepTheDryRingPlaying)
{
    // A constant 1 shows every gap of the dry path as zeros. A longer delay must pass silence for as many
    // samples as it grew (here 2 ms: 96 samples, spread over the smoothing steps); a shorter one drops
    // samples and passes no silence at all. Afterwards the dry path is delayed by the new time exactly.
    struct Case
    {
        float fromMs;
        float toMs;
        int gapSamples;
    };
    const Case cases[] = {{10.0f, 12.0f, 96}, {12.0f, 10.0f, 0}, {1.0f, 50.0f, 49 * 48}};
    for (const Case& c : cases)
    {
        SlotFixture f;
        Settings s;
        s.delayMs = c.fromMs;
        s.dryWet = 0.0f;
        CChorus& chorus = SelectChorus(f, s);
        f.Render(Constant(4800, 1.0f));
        chorus.SetParameterValue(C::kDelayId, c.toMs);
        const Stereo changing = f.Render(Constant(9600, 1.0f));
        int zeros = 0;
        for (int i = 0; i < changing.Frames(); ++i)
        {
            ASSERT_TRUE(changing.left[i] == 0.0f || changing.left[i] == 1.0f) << i;
            zeros += changing.left[i] == 0.0f ? 1 : 0;
        }
        // The smoothing's summed steps may land a hair below the target before the last one sets it: one
        // sample more.
        EXPECT_GE(zeros, c.gapSamples) << c.fromMs << " -> " << c.toMs;
        EXPECT_LE(zeros, c.gapSamples + 1) << c.fromMs << " -> " << c.toMs;

        const Stereo in = Noise(4800, 1.0f);
        const Stereo out = f.Render(in);
        const int delay = static_cast<int>(c.toMs * 48.0f);
        for (int i = delay; i < in.Frames(); ++i)
            ASSERT_EQ(out.left[i], in.left[i - delay]) << c.toMs << " " << i;
    }
}

TEST(CChorus, SelectionSuspendAndAllNotesOffClearTheLines)
{
    SlotFixture f;
    SelectChorus(f, {C::kTwoStage, 10.0f, 0.5f, 1.0f, 0.0f, 0.5f});
    const std::function<void()> enders[] = {
        [&]
        {
            f.SetType(CEffectMgr::kTypeNone);
            f.SetType(CEffectMgr::kTypeChorus);
        },
        [&] { f.env->suspend(); },
        [&] { f.env->GetMidi()->AllNotesOff(); },
    };
    for (const auto& end : enders)
    {
        f.Render(Noise(2400, 1.0f));
        end();
        const Stereo silence = f.RenderSilence(4800);
        EXPECT_EQ(audiotest::PeakAbs(silence.left), 0.0);
        EXPECT_EQ(audiotest::PeakAbs(silence.right), 0.0);
    }
}

TEST(CChorus, LoudInputAtExtremeSettingsStaysFiniteAndBounded)
{
    struct Case
    {
        float rateHz;
        Settings settings;
    };
    const Case cases[] = {
        {48000.0f, {C::kTwoStage, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f}},
        {48000.0f, {C::kFourStage, 50.0f, 1.0f, 1.0f, 1.0f, 0.5f}},
        {48000.0f, {C::kFlange, 50.0f, 1.0f, 0.0f, 1.0f, 1.0f}},
        {192000.0f, {C::kFourStage, 50.0f, 1.0f, 1.0f, 0.0f, 1.0f}},
        {32000.0f, {C::kTwoStage, 1.0f, 1.0f, 1.0f, 1.0f, 0.7f}},
    };
    for (const Case& c : cases)
    {
        SlotFixture f(c.rateHz);
        SelectChorus(f, c.settings);
        // Full-scale noise, then silence: the feedback loop rings out without growing.
        Stereo in = Noise(static_cast<int>(c.rateHz / 5), 4.0f);
        in.left.resize(in.left.size() * 2, 0.0f);
        in.right.resize(in.right.size() * 2, 0.0f);
        const Stereo out = f.Render(in);
        ASSERT_TRUE(audiotest::AllFinite(out.left) && audiotest::AllFinite(out.right)) << c.rateHz;
        // Without feedback the lines carry the input (4, interpolation may overshoot a little); with it they
        // are clipped to 1. "4-Stage" sums two lines at 0.7 each, and the dry path adds up to 4.
        EXPECT_LT(audiotest::PeakAbs(out.left), 4.0 * 1.4 * 1.25 + 4.0) << c.rateHz;
        EXPECT_LT(audiotest::PeakAbs(out.right), 4.0 * 1.4 * 1.25 + 4.0) << c.rateHz;
    }
}

TEST(CChorus, SampleRateChangeKeepsTheDelaysInMilliseconds)
{
    // The lines are rebuilt for each rate. From 192 kHz with the longest swing down to 32 kHz the ramps still
    // aim at delays longer than the new lines until the next targets: reads stay inside them.
    SlotFixture f(192000.0f);
    CChorus& chorus = SelectChorus(f, {C::kFourStage, 50.0f, 1.0f, 0.9f, 0.0f, 0.5f});
    f.Render(Noise(19200, 1.0f));
    for (float rate : {32000.0f, 48000.0f, 192000.0f, 44100.0f})
    {
        testsupport::ApplySampleRate(*f.env, rate);
        EXPECT_EQ(chorus.GetChannel(0).GetDryLine().GetSize(), static_cast<int>(rate) / 10) << rate;
        EXPECT_EQ(chorus.GetChannel(1).GetDryLine().GetRingLength(),
                  static_cast<int>(f.env->GetSampleRateInfo().GetSamplesPerMs() * 50.0f))
            << rate;
        const Stereo out = f.Render(Noise(static_cast<int>(rate / 10), 1.0f));
        ASSERT_TRUE(audiotest::AllFinite(out.left) && audiotest::AllFinite(out.right)) << rate;
    }
}

TEST(CChorus, ParametersStartAtTheirDefaultsAndShowTheirUnits)
{
    SlotFixture f;
    CChorus& chorus = *f.slot->GetChorus();
    EXPECT_EQ(chorus.GetName(), "Chorus");
    EXPECT_EQ(chorus.GetTypeId(), CEffectMgr::kTypeChorus);
    EXPECT_EQ(chorus.GetPanelBitmapName(), "KadeChorus");
    EXPECT_EQ(chorus.GetHelpPath(), "/effects/kadechorus");
    struct Case
    {
        int id;
        const char* name;
        float defaultValue;
        const char* shown;
    };
    const Case cases[] = {{C::kModeId, "Type", 0.0f, "2-Stage"},    {C::kDelayId, "Delay", 10.0f, "10.0ms"},
                          {C::kFeedbackId, "Feedback", 0.0f, "0%"}, {C::kHighPassId, "Hi Pass", 0.0f, "0%"},
                          {C::kDepthId, "Depth", 0.2f, "20%"},      {C::kDryWetId, "Dry/Wet", 0.8f, "80%"}};
    for (const Case& c : cases)
    {
        const CParameter* parameter = chorus.FindParameter(c.id);
        ASSERT_NE(parameter, nullptr) << c.name;
        EXPECT_EQ(parameter->GetName(), c.name);
        EXPECT_FLOAT_EQ(parameter->GetValue(), c.defaultValue) << c.name;
        EXPECT_FALSE(parameter->IsAutomatable()) << c.name;
        char text[PAR_DISPLAY_TEXT_SIZE];
        parameter->GetDisplayText(text);
        EXPECT_STREQ(text, c.shown) << c.name;
    }
    CParameter& mode = *chorus.FindParameter(C::kModeId);
    const char* names[] = {"2-Stage", "4-Stage", "Flange"};
    for (int value = 0; value < 3; ++value)
    {
        mode.SetValue(static_cast<float>(value));
        char text[PAR_DISPLAY_TEXT_SIZE];
        mode.GetDisplayText(text);
        EXPECT_STREQ(text, names[value]);
    }
    // The private LFO: a sine by default (also for data that lack it), up to 10 Hz; its layout lists Rate
    // alone, so Rate is the one the host sees.
    const CLfo& lfo = *chorus.GetLfo();
    EXPECT_EQ(lfo.FindParameter(CLfo::kWaveId)->GetDefault(), static_cast<float>(CLfo::kWaveSine));
    EXPECT_EQ(lfo.FindParameter(CLfo::kWaveId)->GetValue(), static_cast<float>(CLfo::kWaveSine));
    EXPECT_FLOAT_EQ(lfo.FindParameter(CLfo::kRateId)->GetValue(), 0.1f);
    EXPECT_EQ(lfo.FindParameter(CLfo::kRateId)->GetMaximum(), 10.0f);
    for (int i = 0; i < lfo.GetParameterCount(); ++i)
        EXPECT_EQ(lfo.GetParameter(i)->GetAutomatableIndex() >= 0,
                  lfo.GetParameter(i)->GetId() == CLfo::kRateId)
            << lfo.GetParameter(i)->GetName();

    // The gauges of "Delay" and "Depth" give their lower half to the small values; "Delay" stays in 1..50.
    CParameter& delay = *chorus.FindParameter(C::kDelayId);
    delay.SetNormalisedValue(0.5f);
    EXPECT_NEAR(delay.GetValue(), 1.0f + 0.25f * 49.0f, 1e-4f);
    delay.SetValue(0.5f);
    EXPECT_FLOAT_EQ(delay.GetValue(), 10.0f); // refused: the default
}

TEST(CChorus, DataFileCarriesTheChorusAndItsLfo)
{
    ScratchDir dir;
    SlotFixture f;
    CChorus& chorus = *f.slot->GetChorus();
    struct Case
    {
        int id;
        float stored;
        float changed;
    };
    const Case cases[] = {{C::kModeId, 2.0f, 1.0f},     {C::kDelayId, 23.5f, 3.0f},
                          {C::kFeedbackId, 0.4f, 0.9f}, {C::kHighPassId, 0.3f, 0.0f},
                          {C::kDepthId, 0.6f, 0.1f},    {C::kDryWetId, 0.25f, 1.0f}};
    for (const Case& c : cases)
        chorus.SetParameterValue(c.id, c.stored);
    // The LFO's rate travels under its own group.
    CParameter& rate = *chorus.GetLfo()->FindParameter(CLfo::kRateId);
    EXPECT_EQ(chorus.GetParameterSet().FindParameter(C::kLfoGroup, CLfo::kRateId), &rate);
    rate.SetValue(3.5f);
    const std::string path = dir.File("chorus.vmd");
    HeadlessUi(*f.env).SetNextFileChoice(path);
    EXPECT_EQ(chorus.OnEvent(0, CEffect::kCommandWrite, nullptr), 1);
    for (const Case& c : cases)
        chorus.SetParameterValue(c.id, c.changed);
    rate.SetValue(0.1f);

    HeadlessUi(*f.env).SetNextFileChoice(path);
    chorus.OnEvent(0, CEffect::kCommandRead, nullptr);
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(chorus.FindParameter(c.id)->GetValue(), c.stored) << c.id;
    EXPECT_FLOAT_EQ(rate.GetValue(), 3.5f);
}

// A fresh instance plays a note into slot 1, set to type, after the smoothed parameters reached their values
// in silence.
Stereo PlayThroughSlot(int type, const Settings& s, float lfoRateHz, int frames)
{
    auto plugin = PlugInWithSlot(type, s);
    plugin->GetEffectSlot(0)->GetChorus()->GetLfo()->SetParameterValue(CLfo::kRateId, lfoRateHz);
    effecttest::FeedingSource source(plugin.get(), plugin->GetEffectSlot(0));
    Stereo settle(14400);
    for (int done = 0; done < settle.Frames(); done += 480)
    {
        float* outputs[2] = {settle.left.data() + done, settle.right.data() + done};
        plugin->processReplacing(nullptr, outputs, 480);
    }
    return RenderNote(*plugin, frames);
}

TEST(CChorus, ThroughThePlugInTheDryAndTheWetPathDelayTheSlotsInput)
{
    // Against an instance that passes slot 1 through: fully dry, the input delayed by "Delay", whatever the
    // lines do; fully wet at Depth 0, one sample less (48 kHz gives 48.0000038 samples per ms, so the wet
    // read sits a hair off the whole sample).
    struct Case
    {
        Settings settings;
        int shift;
        float tolerance;
    };
    const Case cases[] = {{{C::kFourStage, 10.0f, 1.0f, 0.7f, 0.0f, 0.0f}, 480, 1e-6f},
                          {{C::kTwoStage, 10.0f, 0.0f, 0.0f, 0.0f, 1.0f}, 479, 1e-4f}};
    const Stereo reference = PlayThroughSlot(CEffectMgr::kTypeNone, {}, 0.1f, 9600);
    ASSERT_GT(audiotest::PeakAbs(reference.left), 0.01);
    for (const Case& c : cases)
    {
        const Stereo chorused = PlayThroughSlot(CEffectMgr::kTypeChorus, c.settings, 0.1f, 9600);
        for (int i = 0; i < 9600; ++i)
        {
            const float left = i >= c.shift ? reference.left[i - c.shift] : 0.0f;
            const float right = i >= c.shift ? reference.right[i - c.shift] : 0.0f;
            ASSERT_NEAR(chorused.left[i], left, c.tolerance) << c.shift << " " << i;
            ASSERT_NEAR(chorused.right[i], right, c.tolerance) << c.shift << " " << i;
        }
    }
}

TEST(CChorus, ThroughThePlugInFlangeKeepsAMonoNoteMonoTwoStageWidensIt)
{
    // The note in the middle is mono up to the pan law's rounding (about -90 dB).
    struct Case
    {
        int mode;
        bool equal;
    };
    const Case cases[] = {{C::kFlange, true}, {C::kTwoStage, false}};
    for (const Case& c : cases)
    {
        const Stereo out =
            PlayThroughSlot(CEffectMgr::kTypeChorus, {c.mode, 10.0f, 0.5f, 0.3f, 0.0f, 1.0f}, 2.0f, 9600);
        ASSERT_GT(audiotest::PeakAbs(out.left), 0.01);
        std::vector<float> difference(out.left.size());
        for (std::size_t i = 0; i < difference.size(); ++i)
            difference[i] = out.left[i] - out.right[i];
        if (c.equal)
            EXPECT_LT(audiotest::Rms(difference), 1e-3 * audiotest::Rms(out.left));
        else
            EXPECT_GT(audiotest::Rms(difference), 0.1 * audiotest::Rms(out.left));
    }
}

TEST(CChorus, RenderingThroughThePlugInAllocatesNothing)
{
    const Settings s{C::kFourStage, 20.0f, 1.0f, 0.8f, 0.5f, 0.6f};
    auto plugin = PlugInWithSlot(CEffectMgr::kTypeChorus, s);
    effecttest::FeedingSource source(plugin.get(), plugin->GetEffectSlot(0));
    CChorus& chorus = *plugin->GetEffectSlot(0)->GetChorus();
    chorus.GetLfo()->SetParameterValue(CLfo::kRateId, 5.0f);
    miditest::HostEvents notes, allOff;
    notes.Midi(0, 0x90, 60, 100).Midi(30, 0x80, 60, 0);
    allOff.Midi(3, 0xB0, 123, 0);
    vst::VstEvents* const noteEvents = notes.Get();
    vst::VstEvents* const allOffEvents = allOff.Get();
    std::vector<float> left(4096), right(4096);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 512);

    // Every type, and "Delay" moving (its smoothing steps move the dry rings' ends inside the blocks).
    const int blockSizes[] = {1, 64, 441, 4096};
    testsupport::AllocationCounter counter;
    for (int block = 0; block < 120; ++block)
    {
        if (block % 20 == 0)
        {
            chorus.SetParameterValue(C::kModeId, static_cast<float>((block / 20) % 3));
            chorus.SetParameterValue(C::kDelayId, block % 40 == 0 ? 45.0f : 2.0f);
        }
        plugin->processEvents(block % 50 == 49 ? allOffEvents : noteEvents);
        plugin->processReplacing(nullptr, outputs, blockSizes[block % 4]);
    }
    EXPECT_EQ(counter.GetCount(), 0);
}
