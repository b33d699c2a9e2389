// The echo in a slot at 48 kHz (48 samples per ms): its taps, ping-pong feedback, tempo sync and loud
// input.

#include "engine/effects/echo/CEchoeStereoEffect.h"

#include "engine/core/events/CSynchronizer.h"
#include "support/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using effecttest::SlotFixture;
using effecttest::Stereo;

namespace
{
using E = CEchoeStereoEffect;

// An echo at 300/200 ms without thinning and damping, fully wet, with the given feedback.
CEchoeStereoEffect& PlainEcho(SlotFixture& f, float feedback)
{
    CEchoeStereoEffect& echo = *f.slot->GetEcho();
    echo.SetParameterValue(E::kDelayLeftId, 300.0f);
    echo.SetParameterValue(E::kDelayRightId, 200.0f);
    echo.SetParameterValue(E::kThinningId, 0.0f);
    echo.SetParameterValue(E::kDampingId, 0.0f);
    echo.SetParameterValue(E::kDryWetId, 1.0f);
    echo.SetParameterValue(E::kFeedbackId, feedback);
    f.SetType(CEffectMgr::kTypeEcho);
    f.Settle();
    return echo;
}

Stereo Impulse(int frames, float level)
{
    Stereo s(frames);
    s.left[0] = level;
    return s;
}

// The samples of a channel that are not 0, as (frame, value).
std::vector<std::pair<int, float>> NonZero(const std::vector<float>& x)
{
    std::vector<std::pair<int, float>> taps;
    for (int i = 0; i < static_cast<int>(x.size()); ++i)
    {
        if (x[i] != 0.0f)
            taps.emplace_back(i, x[i]);
    }
    return taps;
}

vst::VstTimeInfo g_timeInfo;

vst::intptr TimeHost(vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*, float)
{
    if (opcode == vst::audioMasterVersion)
        return 2400;
    return opcode == vst::audioMasterGetTime ? reinterpret_cast<vst::intptr>(&g_timeInfo) : 0;
}
} // namespace

TEST(CEchoeStereoEffect, ImpulseGivesTheTapsOfTheDelaysAndThePingPongOfTheFeedback)
{
    struct Case
    {
        float feedback;
        std::vector<std::pair<int, float>> left;
        std::vector<std::pair<int, float>> right;
    };
    // The thinning filter at 0 negates what passes it. The right line hears the left echo in the same
    // frame, the left line the right one a frame later.
    const float fb = 0.5f;
    const Case cases[] = {
        {0.0f, {{0, 1.0f}, {14400, -0.7f}}, {}},
        {fb,
         {{0, 1.0f}, {14400, -0.7f}, {38401, 0.7f * fb * fb}},
         {{24000, -0.7f * fb}, {48001, 0.7f * fb * fb * fb}}},
    };
    for (const Case& c : cases)
    {
        SlotFixture f;
        PlainEcho(f, c.feedback);
        const Stereo out = f.Render(Impulse(50000, 1.0f));
        auto left = NonZero(out.left);
        auto right = NonZero(out.right);
        left.resize(std::min(left.size(), c.left.size() + 1));
        right.resize(std::min(right.size(), c.right.size() + 1));
        ASSERT_EQ(left.size(), c.left.size()) << c.feedback;
        ASSERT_EQ(right.size(), c.right.size()) << c.feedback;
        for (std::size_t i = 0; i < c.left.size(); ++i)
        {
            EXPECT_EQ(left[i].first, c.left[i].first) << c.feedback;
            EXPECT_FLOAT_EQ(left[i].second, c.left[i].second) << c.feedback;
        }
        for (std::size_t i = 0; i < c.right.size(); ++i)
        {
            EXPECT_EQ(right[i].first, c.right[i].first) << c.feedback;
            EXPECT_FLOAT_EQ(right[i].second, c.right[i].second) << c.feedback;
        }
    }
}

TEST(CEchoeStereoEffect, DryWetZeroLeavesTheInputAlone)
{
    SlotFixture f;
    CEchoeStereoEffect& echo = PlainEcho(f, 0.75f);
    echo.SetParameterValue(E::kDryWetId, 0.0f);
    f.Settle();
    Stereo in(20000);
    for (int i = 0; i < in.Frames(); ++i)
        in.left[i] = in.right[i] = std::sin(0.01f * static_cast<float>(i));
    const Stereo out = f.Render(in);
    for (int i = 0; i < in.Frames(); ++i)
        ASSERT_EQ(out.left[i], in.left[i]) << i;
}

TEST(CEchoeStereoEffect, LoudInputKeepsItsEchoes)
{
    // A mix at amplitude 4 echoes exactly 4 times as loud as one at 1, through feedback, thinning and
    // damping alike: nothing in the loop mistakes loud values for tiny ones.
    Stereo responses[2];
    const float levels[2] = {1.0f, 4.0f};
    for (int k = 0; k < 2; ++k)
    {
        SlotFixture f;
        CEchoeStereoEffect& echo = PlainEcho(f, 0.75f);
        echo.SetParameterValue(E::kThinningId, 0.3f);
        echo.SetParameterValue(E::kDampingId, 0.9f);
        f.Settle();
        responses[k] = f.Render(Impulse(96000, levels[k]));
    }
    double late = 0.0;
    for (int i = 1; i < 96000; ++i)
    {
        ASSERT_NEAR(responses[1].left[i], 4.0f * responses[0].left[i], 1e-5f) << i;
        ASSERT_NEAR(responses[1].right[i], 4.0f * responses[0].right[i], 1e-5f) << i;
        if (i > 48000)
            late += std::fabs(responses[1].left[i]) + std::fabs(responses[1].right[i]);
    }
    EXPECT_GT(late, 0.1); // the third and later echoes are still there
}

TEST(CEchoeStereoEffect, SyncedDelaysFollowTheTempoFromTheNextBlock)
{
    g_timeInfo = vst::VstTimeInfo{};
    g_timeInfo.sampleRate = 48000.0;
    g_timeInfo.tempo = 120.0;
    g_timeInfo.timeSigNumerator = 4;
    g_timeInfo.timeSigDenominator = 4;
    g_timeInfo.flags = vst::kVstTempoValid | vst::kVstPpqPosValid | vst::kVstTimeSigValid;
    auto env = testsupport::MakeEnv(false, &TimeHost);
    testsupport::ApplySampleRate(*env, 48000.0f);
    auto* slot = new CEffectMgr(env.get(), 151, CEffectMgr::kSlotLayout, nullptr, nullptr);
    effecttest::FeedingSource source(env.get(), slot);
    slot->GetTypeParameter()->SetValue(static_cast<float>(CEffectMgr::kTypeEcho));
    CEchoeStereoEffect& echo = *slot->GetEcho();
    const CEchoeLinePair& lines = echo.GetLinePair();

    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    env->processReplacing(nullptr, outputs, 64);
    echo.SetParameterValue(E::kSyncLeftId, 4.0f); // "1/4"
    env->processReplacing(nullptr, outputs, 64);
    EXPECT_EQ(lines.GetLeftLine().GetDelaySamples(), 24000);
    EXPECT_EQ(lines.GetRightLine().GetDelaySamples(), 200 * 48); // unsynced: its own time

    // The host slows down: the next block follows.
    g_timeInfo.tempo = 100.0;
    env->processReplacing(nullptr, outputs, 64);
    EXPECT_EQ(lines.GetLeftLine().GetDelaySamples(), 28800);
    // A fixed tempo of the instrument wins over the host's; "4/1" at 60 bpm is clamped to 4 s.
    env->GetSync()->SetTempo(60.0);
    echo.SetParameterValue(E::kSyncLeftId, 8.0f);
    env->processReplacing(nullptr, outputs, 64);
    EXPECT_EQ(lines.GetLeftLine().GetDelaySamples(), 4000 * 48);
    // Back to " --- ": the delay in ms again.
    echo.SetParameterValue(E::kSyncLeftId, 0.0f);
    EXPECT_EQ(lines.GetLeftLine().GetDelaySamples(), 300 * 48);
}
