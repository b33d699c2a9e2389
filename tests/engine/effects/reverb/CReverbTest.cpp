// The reverb in a slot: early reflections, comb lengths from the primes and the seeded generator, decay,
// freeze, and a build-up that stays finite.

#include "engine/effects/reverb/CReverb.h"

#include "engine/core/events/CMidiEventListener.h"
#include "support/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

using effecttest::SlotFixture;
using effecttest::Stereo;

namespace
{
using R = CReverb;

CReverb& SelectReverb(SlotFixture& f)
{
    f.SetType(CEffectMgr::kTypeReverb);
    return *f.slot->GetReverb();
}

using effecttest::Noise;

// Level in dB of both channels over frames [from, from + count).
double LevelDb(const Stereo& s, int from, int count)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
        sum += static_cast<double>(s.left[i]) * s.left[i] + static_cast<double>(s.right[i]) * s.right[i];
    return 10.0 * std::log10(sum / (2.0 * count) + 1e-30);
}
} // namespace

TEST(CReverb, DefaultReflectionsInBothLayouts)
{
    const float timesMs[] = {4.324f,  6.486f,  10.811f, 15.135f, 23.784f, 28.108f,
                             36.757f, 41.081f, 49.730f, 62.703f, 67.027f, 80.0f};
    const float firstPans[] = {-0.2867f, -0.4675f, -0.4521f, 0.0306f};
    for (bool fourLane : {false, true})
    {
        SlotFixture f;
        CReverb& reverb = SelectReverb(f);
        reverb.SetFourLane(fourLane);
        const vmDelayTapped& taps = reverb.GetReflections();
        ASSERT_EQ(taps.GetTapCount(), CReverb::kReflectionCount);
        float gain = 0.5f * 0.85f;
        for (int i = 0; i < CReverb::kReflectionCount; ++i)
        {
            const vmDelayTapped::Tap& tap = taps.GetTap(i);
            EXPECT_NEAR(tap.timeMs, timesMs[i], 1e-3f) << i;
            EXPECT_NEAR(std::max(tap.leftGain, tap.rightGain), gain, 1e-6f) << i;
            if (i < 4)
            {
                EXPECT_NEAR(tap.pan, firstPans[i], 1e-4f) << i;
            }
            gain *= 0.85f;
        }

        // Heard without dry and tail: the first reflection arrives where its layout places it.
        reverb.SetParameterValue(R::kDryId, 0.0f);
        reverb.SetParameterValue(R::kReflectionGainId, 1.0f);
        reverb.SetParameterValue(R::kWetId, 0.0f);
        Stereo impulse(9600);
        impulse.left[0] = 1.0f;
        const Stereo out = f.Render(impulse);
        // With "Dry" at 0 the taps have no level: the reflections follow "Dry".
        EXPECT_EQ(LevelDb(out, 0, 9600), -300.0) << fourLane;
        reverb.SetParameterValue(R::kDryId, 1.0f);
        reverb.SetParameterValue(R::kWetId, 0.0f);
        const Stereo heard = f.Render(impulse);
        const vmDelayTapped::Tap& first = taps.GetTap(0);
        const int at = taps.GetHeardDelay(first.leftQuads);
        EXPECT_EQ(at, 4 * first.leftQuads + (fourLane ? 4 : 1));
        EXPECT_NEAR(heard.left[at], first.leftGain, 1e-6f) << fourLane;
        for (int i = 1; i < at; ++i)
            ASSERT_EQ(heard.left[i], 0.0f) << fourLane << " " << i;
    }
}

TEST(CReverb, CombLengthsComeFromThePrimesAndTheSeededGenerator)
{
    SlotFixture f;
    CReverb& reverb = SelectReverb(f);
    EXPECT_EQ(reverb.GetDensityCount(), 3);
    EXPECT_NEAR(reverb.GetRoomFactor(), 0.1725f, 1e-6f);
    const float left[] = {15.863f, 21.584f, 28.345f, 38.747f};
    const float right[] = {15.343f, 23.144f, 29.386f, 39.268f};
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_NEAR(reverb.GetRequestedCombDelay(0, 0, lane), left[lane], 1e-3f) << lane;
        EXPECT_NEAR(reverb.GetRequestedCombDelay(1, 0, lane), right[lane], 1e-3f) << lane;
        // Quantised to whole samples or quads at 48 kHz, and the gain follows the quantised time.
        const vmCombFilterPack& pack = reverb.GetCombPack(0, 0);
        EXPECT_NEAR(pack.GetDelayMs(lane), left[lane], reverb.IsFourLane() ? 4.0f / 48.0f : 1.0f / 48.0f);
        EXPECT_NEAR(pack.GetFeedback(lane), std::pow(0.05, pack.GetDelayMs(lane) / 1500.0), 1e-6) << lane;
    }
    // Only "max" opens the first room-factor term.
    reverb.SetParameterValue(R::kDensityId, 10.0f);
    EXPECT_EQ(reverb.GetDensityCount(), 5);
    EXPECT_NEAR(reverb.GetRoomFactor(), 0.575f, 1e-6f);
    reverb.SetParameterValue(R::kDensityId, 8.0f);
    EXPECT_NEAR(reverb.GetRoomFactor(), 0.1725f, 1e-6f);
}

TEST(CReverb, TailFallsAbout26DbPerDurationAndFreezeHoldsIt)
{
    SlotFixture f(44100.0f);
    CReverb& reverb = SelectReverb(f);
    reverb.SetParameterValue(R::kDurationId, 1.0f);
    reverb.SetParameterValue(R::kDampingId, 0.0f);
    reverb.SetParameterValue(R::kDryId, 0.0f);
    reverb.SetParameterValue(R::kWetId, 1.0f);
    reverb.SetParameterValue(R::kPredelayId, 0.0f);
    const int second = 44100;
    Stereo in = Noise(2 * second, 0.5f);
    std::fill(in.left.begin() + second / 10, in.left.end(), 0.0f);
    std::fill(in.right.begin() + second / 10, in.right.end(), 0.0f);
    const Stereo out = f.Render(in);
    const int window = second / 10;
    const int end = second / 10;
    const double early = LevelDb(out, end + second / 4 - window / 2, window);
    const double late = LevelDb(out, end + second / 4 + second - window / 2, window);
    EXPECT_NEAR(early - late, 26.0, 3.0);

    // Freeze: the tail keeps its level, whatever comes in.
    f.Render(Noise(second / 5, 0.5f, 7));
    reverb.SetParameterValue(R::kModeId, 0.5f);
    const Stereo frozen = f.Render(Noise(3 * second, 0.5f, 9));
    const double start = LevelDb(frozen, second / 2, second / 5);
    const double held = LevelDb(frozen, 5 * second / 2, second / 5);
    EXPECT_GT(start, -40.0);
    EXPECT_NEAR(held, start, 0.5);
}

TEST(CReverb, FreezeEndsOnTypeChangeSuspendAndAllNotesOff)
{
    SlotFixture f;
    CReverb& reverb = SelectReverb(f);
    const std::function<void()> enders[] = {
        [&]
        {
            f.SetType(CEffectMgr::kTypeNone);
            f.SetType(CEffectMgr::kTypeReverb);
        },
        [&] { f.env->suspend(); },
        [&] { f.env->GetMidi()->AllNotesOff(); },
    };
    for (const auto& end : enders)
    {
        reverb.SetParameterValue(R::kModeId, 0.5f);
        f.Render(Noise(4800, 1.0f));
        end();
        EXPECT_EQ(reverb.GetMode(), CReverb::EMode::Reverb);
        const Stereo silence = f.RenderSilence(4800);
        EXPECT_LT(LevelDb(silence, 0, 4800), -200.0); // the tail was cleared
    }
}

TEST(CReverb, BuildUpOnMinuteOfFullScaleNoiseStaysFinite)
{
    // The cheapest room that shows it: the lowest table rate and a single comb pair.
    SlotFixture f(32000.0f);
    CReverb& reverb = SelectReverb(f);
    reverb.SetParameterValue(R::kDensityId, 2.0f);
    reverb.SetParameterValue(R::kModeId, 1.0f);
    ASSERT_EQ(reverb.GetMode(), CReverb::EMode::BuildUp);
    const int chunk = 32000;
    float peak = 0.0f;
    for (int second = 0; second < 60; ++second)
    {
        const Stereo out = f.Render(Noise(chunk, 1.0f, 1000u + static_cast<std::uint32_t>(second)));
        for (int i = 0; i < chunk; ++i)
        {
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << second << " " << i;
            peak = std::max(peak, std::max(std::fabs(out.left[i]), std::fabs(out.right[i])));
        }
    }
    // Four lanes of the pair at most at the store bound, times the wet level, plus the dry input.
    EXPECT_LE(peak, 4.0f * kCombStoreLimit + 2.0f);
}
