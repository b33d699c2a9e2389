#include "engine/effects/blocks/vmDelayCubic.h"

#include <gtest/gtest.h>

#include <vector>

TEST(vmDelayCubic, WholeDelaysReadWrittenValuesAndFractionsFollowARamp)
{
    // A ramp through the mirrored wrap: Catmull-Rom reproduces straight lines exactly, so a delay d reads
    // the value written d - 1 samples before the newest one, fractions included.
    for (float delay : {1.0f, 10.0f, 10.25f, 60.5f})
    {
        vmDelayCubic line;
        line.Init(64);
        for (int i = 0; i < 300; ++i)
        {
            const float x = static_cast<float>(i);
            const float y = line.Push(x, delay);
            if (i >= 70)
            {
                EXPECT_NEAR(y, x - (delay - 1.0f), 1e-3f) << delay << " " << i;
            }
        }
    }
}

TEST(vmDelayCubic, PlainRingFollowsItsLength)
{
    vmDelayCubic line;
    line.Init(32);
    line.SetLength(5);
    int heardAt = -1;
    for (int i = 0; i < 20; ++i)
    {
        if (line.Cycle(i == 2 ? 1.0f : 0.0f) == 1.0f)
            heardAt = i;
    }
    EXPECT_EQ(heardAt, 7);
}

TEST(vmDelayCubic, RingLengthChangesKeepWhatTheRingHolds)
{
    // A count 1, 2, 3 ... through the ring shows where each read comes from: the delay runs on until the
    // position reaches the old end; a longer ring then passes its gained samples as zeros, a shorter one
    // skips its dropped ones; then the new delay follows.
    struct Case
    {
        int from;
        int to;
        std::vector<float> heard;
    };
    const Case cases[] = {
        {4, 6, {11, 12, 0, 0, 13, 14, 15, 16, 17, 18}},
        {6, 4, {11, 12, 15, 16, 17, 18, 19, 20, 21, 22}},
    };
    for (const Case& c : cases)
    {
        vmDelayCubic line;
        line.Init(16);
        line.SetLength(c.from);
        // The ring fills and turns; the length changes with the position inside it.
        int value = 1;
        for (; value <= 10 + c.from; ++value)
            line.Cycle(static_cast<float>(value));
        line.SetRingLength(c.to);
        std::vector<float> heard;
        for (std::size_t i = 0; i < c.heard.size(); ++i, ++value)
            heard.push_back(line.Cycle(static_cast<float>(value)));
        EXPECT_EQ(heard, c.heard) << c.from << " -> " << c.to;
    }
}
