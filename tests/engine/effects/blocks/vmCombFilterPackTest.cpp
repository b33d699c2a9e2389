/*
 * Checks a pack of four parallel comb filters whose outputs are summed into one accumulator. Both
 * memory layouts get the same settings and noise and must agree sample by sample. Single impulses
 * then show each lane's length and sign, and a long loud run at full feedback shows that the
 * stored values stay limited. The helpers set all lanes alike and feed the pack in blocks of 48
 * frames.
 */
#include "engine/effects/blocks/vmCombFilterPack.h"

#include "BlockTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using blocktest::Signal;

namespace
{
// 200 ms at 48 kHz: the longest lane, 17 ms or 816 samples, goes round more than eleven times.
constexpr int kFrames = 9600;

void Configure(vmCombFilterPack& pack, float feedback, float damping)
{
    // Whole ms at 48 kHz: lengths of whole quads in both layouts.
    pack.SetDelays({7.0f, 11.0f, 13.0f, 17.0f});
    pack.SetFeedback({feedback, feedback, feedback, feedback});
    pack.SetDamping({damping, damping, damping, damping});
}

void RunTicks(vmCombFilterPack& pack, Signal& acc, Signal& a, Signal& b)
{
    // Signal a feeds lanes 0 and 1, which add to acc, and b feeds lanes 2 and 3, which subtract.
    for (int i = 0; i < kFrames; i += 48)
        pack.Process(acc.get() + i, a.get() + i, a.get() + i, b.get() + i, b.get() + i, 48);
}
} // namespace

TEST(vmCombFilterPack, ScalarAndFourLaneLayoutsGiveTheSameSignal)
{
    auto env = blocktest::MakeEnvAt(48000.0f);
    Signal a = blocktest::Noise(kFrames, 1.0f, 1), b = blocktest::Noise(kFrames, 1.0f, 2);
    for (float damping : {0.0f, 0.4f})
    {
        vmCombFilterPack scalar(env.get(), 50), fourLane(env.get(), 50);
        scalar.SetFourLane(false);
        fourLane.SetFourLane(true);
        Configure(scalar, 0.9f, damping);
        Configure(fourLane, 0.9f, damping);
        Signal accScalar(kFrames), accFourLane(kFrames);
        RunTicks(scalar, accScalar, a, b);
        RunTicks(fourLane, accFourLane, a, b);
        for (int i = 0; i < kFrames; ++i)
            ASSERT_FLOAT_EQ(accScalar[i], accFourLane[i]) << damping << " " << i;
    }
}

TEST(vmCombFilterPack, LaneDelaysSignsAndQuantisedTimes)
{
    auto env = blocktest::MakeEnvAt(48000.0f);
    vmCombFilterPack pack(env.get(), 50);
    pack.SetFourLane(true);
    pack.SetDelays({1.01f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(pack.GetLengthSamples(0), 48); // int(48.48 / 4) quads
    // The getter gives the time after quantising, 48 samples or 1 ms, not the 1.01 ms set above.
    EXPECT_FLOAT_EQ(pack.GetDelayMs(0), 1.0f);
    pack.SetFeedback({0.0f, 0.0f, 0.0f, 0.0f});
    // An impulse into lane k alone comes out after its length, with the sign the lane adds with.
    const int lengths[4] = {48, 96, 144, 192};
    const float signs[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    for (int lane = 0; lane < 4; ++lane)
    {
        pack.Clear();
        Signal zero(480), impulse(480), acc(480);
        impulse[0] = 1.0f;
        const float* in[4] = {zero.get(), zero.get(), zero.get(), zero.get()};
        in[lane] = impulse.get();
        pack.Process(acc.get(), in[0], in[1], in[2], in[3], 480);
        // The search must go by magnitude, since lanes 2 and 3 answer with -1.
        const int at = blocktest::FirstAbove(acc.get(), 480, 0.5f);
        EXPECT_EQ(at, lengths[lane]) << lane;
        EXPECT_FLOAT_EQ(acc[at], signs[lane]) << lane;
    }
    // A sample-rate change keeps the quantised times.
    testsupport::ApplySampleRate(*env, 96000.0f);
    EXPECT_FLOAT_EQ(pack.GetDelayMs(0), 1.0f);
    EXPECT_EQ(pack.GetLengthSamples(0), 96);
    EXPECT_EQ(pack.GetLengthSamples(3), 384);
}

TEST(vmCombFilterPack, FeedbackOfOneOnLoudSustainedInputStaysBoundedAndFinite)
{
    auto env = blocktest::MakeEnvAt(48000.0f);
    for (bool fourLane : {false, true})
    {
        vmCombFilterPack pack(env.get(), 50);
        pack.SetFourLane(fourLane);
        Configure(pack, 1.0f, 0.0f);
        // A constant input would grow every positive lane by its value each period.
        Signal dc(kFrames), acc(kFrames);
        std::fill(dc.get(), dc.get() + kFrames, 4.0f);
        // 192000 frames are about 571 periods of the 336-sample lane; adding 4 in each, it would
        // pass 2000 without a limit.
        for (int repeat = 0; repeat < 20; ++repeat)
            RunTicks(pack, acc, dc, dc);
        // A value that is not a number does not stay in the lanes either.
        dc[0] = std::nanf("");
        // The passes so far have piled up in acc, so it is emptied to measure the last pass alone.
        std::fill(acc.get(), acc.get() + kFrames, 0.0f);
        RunTicks(pack, acc, dc, dc);
        for (int i = 0; i < kFrames; ++i)
        {
            ASSERT_TRUE(std::isfinite(acc[i])) << fourLane << " " << i;
            // Worst case of four lanes at the limit with no cancelling between their signs.
            ASSERT_LE(std::fabs(acc[i]), 4 * kCombStoreLimit) << fourLane << " " << i;
        }
    }
}
