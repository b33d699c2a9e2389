/*
 * Checks a stereo delay line read at several taps, each with its own time, gain and pan. The first
 * two tests read the gains and quad counts that AddTap derives, including very short, too long and
 * surplus taps. The last sends one impulse through Process tick by tick and compares its arrival
 * with those stored counts, in both layouts.
 */
#include "engine/effects/blocks/vmDelayTapped.h"

#include "engine/core/signal/vmSampleBlock.h"

#include "BlockTestSupport.h"

#include <gtest/gtest.h>

TEST(vmDelayTapped, PanSetsTheGainsAndTheLeftRightOffset)
{
    auto env = blocktest::MakeEnvAt(48000.0f);
    vmDelayTapped taps(env.get(), 500);
    taps.AddTap(100.0f, 0.8f, -1.0f);
    taps.AddTap(100.0f, 0.8f, 1.0f);
    taps.AddTap(100.0f, 0.8f, 0.0f);
    const vmDelayTapped::Tap& left = taps.GetTap(0);
    EXPECT_FLOAT_EQ(left.leftGain, 0.8f);
    // Panned hard to one side, the far channel keeps half the gain: 0.8 becomes 0.4.
    EXPECT_FLOAT_EQ(left.rightGain, 0.4f);
    // (100 -+ 2.2) ms at 12 quads per ms.
    EXPECT_EQ(left.leftQuads, 1173);
    // 97.8 x 12 = 1173.6 and 102.2 x 12 = 1226.4, both cut to whole quads.
    EXPECT_EQ(left.rightQuads, 1226);
    EXPECT_FLOAT_EQ(taps.GetTap(1).leftGain, 0.4f);
    EXPECT_FLOAT_EQ(taps.GetTap(1).rightGain, 0.8f);
    EXPECT_EQ(taps.GetTap(2).leftQuads, 1200);
    EXPECT_EQ(taps.GetTap(2).rightQuads, 1200);
}

TEST(vmDelayTapped, ShortTapsGetATickMoreOnBothSidesAndNoSideGoesNegative)
{
    auto env = blocktest::MakeEnvAt(48000.0f); // 12 quads per tick
    vmDelayTapped taps(env.get(), 500);
    taps.AddTap(0.5f, 1.0f, -1.0f); // the left side alone would be (0.5 - 2.2) ms
    taps.AddTap(0.5f, 1.0f, 0.0f);
    taps.AddTap(600.0f, 1.0f, 0.0f); // beyond the maximum: ignored
    ASSERT_EQ(taps.GetTapCount(), 2);
    // The negative left time counts as 0, leaving just the added tick of 12 quads.
    EXPECT_EQ(taps.GetTap(0).leftQuads, 12);
    // (0.5 + 2.2) ms x 12 = 32.4, cut to 32, plus the same tick, so the sides keep their order.
    EXPECT_EQ(taps.GetTap(0).rightQuads, 12 + 32);
    EXPECT_EQ(taps.GetTap(1).leftQuads, 12 + 6);
    for (int i = 0; i < 40; ++i)
        taps.AddTap(10.0f, 1.0f, 0.0f);
    EXPECT_EQ(taps.GetTapCount(), vmDelayTapped::kMaxTaps);
}

TEST(vmDelayTapped, ImpulseArrivesAtTheTapDelayInEitherLayout)
{
    auto env = blocktest::MakeEnvAt(48000.0f);
    for (bool fourLane : {false, true})
    {
        vmDelayTapped taps(env.get(), 500);
        taps.SetFourLane(fourLane);
        taps.AddTap(20.0f, 0.5f, 0.5f);
        const vmDelayTapped::Tap& tap = taps.GetTap(0);
        vmSampleBlock in(env.get()), out(env.get());
        const int n = in.GetSamplesPerTick();
        int leftAt = -1, rightAt = -1;
        for (int tick = 0; tick < 100; ++tick)
        {
            in.Clear();
            out.Clear();
            if (tick == 0)
                in.GetLeft()[0] = in.GetRight()[0] = 1.0f;
            taps.Process(out, in);
            for (int i = 0; i < n; ++i)
            {
                if (out.GetLeft()[i] != 0.0f)
                {
                    // Later hits overwrite earlier ones, so a stray second echo would fail the
                    // check on the position below.
                    leftAt = tick * n + i;
                    EXPECT_FLOAT_EQ(out.GetLeft()[i], tap.leftGain);
                }
                if (out.GetRight()[i] != 0.0f)
                    rightAt = tick * n + i;
            }
        }
        // The line adds one unit to the tap's own delay: one sample in the scalar layout, one quad
        // in the four-lane one.
        EXPECT_EQ(leftAt, 4 * tap.leftQuads + (fourLane ? 4 : 1)) << fourLane;
        EXPECT_EQ(rightAt, 4 * tap.rightQuads + (fourLane ? 4 : 1)) << fourLane;
    }
}
