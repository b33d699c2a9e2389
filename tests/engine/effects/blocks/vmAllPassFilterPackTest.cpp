/*
 * Checks a pack of four all-pass stages in two ways: its scalar and four-lane layouts must turn
 * the same noise into the same signal, and one scalar stage must give an impulse response worked
 * out by hand.
 */
#include "engine/effects/blocks/vmAllPassFilterPack.h"

#include "BlockTestSupport.h"

#include <gtest/gtest.h>

using blocktest::Signal;

TEST(vmAllPassFilterPack, ScalarAndFourLaneLayoutsGiveTheSameSignal)
{
    auto env = blocktest::MakeEnvAt(48000.0f);
    vmAllPassFilterPack scalar(env.get(), 50), fourLane(env.get(), 50);
    scalar.SetFourLane(false);
    fourLane.SetFourLane(true);
    for (vmAllPassFilterPack* pack : {&scalar, &fourLane})
    {
        // Whole ms at 48 kHz are whole quads (3 ms is 144 samples, 36 quads), so both layouts can
        // hold equal lengths.
        pack->SetDelays({3.0f, 5.0f, 7.0f, 11.0f});
        pack->SetGains({0.5f, 0.6f, 0.7f, 0.5f});
    }
    Signal in = blocktest::Noise(4800, 1.0f);
    Signal a(4800), b(4800);
    for (int i = 0; i < 4800; i += 48)
    {
        scalar.Process(a.get() + i, in.get() + i, 48);
        fourLane.Process(b.get() + i, in.get() + i, 48);
    }
    for (int i = 0; i < 4800; ++i)
        ASSERT_FLOAT_EQ(a[i], b[i]) << i;
}

TEST(vmAllPassFilterPack, StageImpulseResponse)
{
    // stored = x + g b, y = b - x: an impulse gives -1 at once, then 1, g, g^2 ... every length samples.
    float ring[8] = {};
    int position = 0;
    float x[40] = {};
    x[0] = 1.0f;
    // x is both input and output; 40 frames turn the ring five times.
    AllPassStageScalar(ring, 8, position, 0.5f, x, 40);
    const float expected[] = {-1.0f, 1.0f, 0.5f, 0.25f, 0.125f};
    for (int i = 0; i < 40; ++i)
        EXPECT_FLOAT_EQ(x[i], i % 8 == 0 ? expected[i / 8] : 0.0f) << i;
}
