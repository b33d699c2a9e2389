#include "engine/effects/blocks/vmDelayCubic.h"

#include <gtest/gtest.h>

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
