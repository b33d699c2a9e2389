#include "engine/effects/blocks/vmDelay.h"

#include "BlockTestSupport.h"

#include <gtest/gtest.h>

using blocktest::Signal;

namespace
{
// The delay at which an impulse fed at frame 0 comes out.
int ImpulseDelay(vmDelay& delay, int frames)
{
    Signal in(frames), out(frames);
    in[0] = 1.0f;
    delay.Process(out.get(), in.get(), frames);
    return blocktest::FirstAbove(out.get(), frames, 0.5f);
}
} // namespace

TEST(vmDelay, ZeroTimeDelaysOneUnitAndLongTimesStopAtTheMaximum)
{
    auto env = blocktest::MakeEnvAt(48000.0f);
    struct Case
    {
        bool fourLane;
        float timeMs;
        int expected;
    };
    // 48 samples per ms; the maximum is 20 ms.
    const Case cases[] = {{false, 0.0f, 1},  {true, 0.0f, 4},     {false, 5.0f, 240},
                          {true, 5.0f, 240}, {false, 99.0f, 960}, {true, 99.0f, 960}};
    for (const Case& c : cases)
    {
        vmDelay delay(env.get(), 20);
        delay.SetFourLane(c.fourLane);
        delay.SetTime(c.timeMs);
        EXPECT_EQ(ImpulseDelay(delay, 2048), c.expected) << c.fourLane << " " << c.timeMs;
    }
}

TEST(vmDelay, ShorterTimeWhileThePositionIsBeyondTheNewEndWrapsAndKeepsDelaying)
{
    auto env = blocktest::MakeEnvAt(44100.0f);
    for (bool fourLane : {false, true})
    {
        vmDelay delay(env.get(), 100);
        delay.SetFourLane(fourLane);
        delay.SetTime(100.0f);
        Signal noise = blocktest::Noise(2000, 1.0f);
        delay.Process(noise.get(), noise.get(), 2000); // the position is now far beyond 1 ms
        delay.SetTime(1.0f);
        Signal in(4000), out(4000);
        in[2000] = 1.0f;
        delay.Process(out.get(), in.get(), 4000);
        const int expected = 44; // 44 samples, or int(44.1 x 0.25) = 11 quads
        EXPECT_EQ(blocktest::FirstAbove(out.get() + 2000, 2000, 0.5f), expected) << fourLane;
    }
}

TEST(vmDelay, KeepsItsTimeInMsAcrossASampleRateChange)
{
    auto env = blocktest::MakeEnvAt(44100.0f);
    vmDelay delay(env.get(), 50);
    delay.SetFourLane(false);
    delay.SetTime(10.0f);
    EXPECT_EQ(delay.GetLengthSamples(), 441);
    testsupport::ApplySampleRate(*env, 96000.0f);
    EXPECT_EQ(delay.GetLengthSamples(), 960);
    EXPECT_EQ(ImpulseDelay(delay, 2048), 960);
}

TEST(vmDelay, ScalarAndFourLaneLayoutsGiveTheSameSignal)
{
    auto env = blocktest::MakeEnvAt(48000.0f);
    vmDelay scalar(env.get(), 30), fourLane(env.get(), 30);
    scalar.SetFourLane(false);
    fourLane.SetFourLane(true);
    Signal in = blocktest::Noise(4800, 1.0f);
    Signal a(4800), b(4800);
    // Times whose lengths are whole quads in both layouts, growing between ticks (a shrink leaves a
    // position beyond the end, which each layout reads once per unit: one sample or one quad).
    const float times[] = {3.0f, 12.0f, 25.0f};
    for (int part = 0; part < 3; ++part)
    {
        scalar.SetTime(times[part]);
        fourLane.SetTime(times[part]);
        scalar.Process(a.get() + part * 1600, in.get() + part * 1600, 1600);
        fourLane.Process(b.get() + part * 1600, in.get() + part * 1600, 1600);
    }
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}
