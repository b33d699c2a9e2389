/*
 * Checks a ring buffer in which a negative read offset sets the delay, and whose size can be
 * changed by Clear() within its allocation.
 */
#include "engine/effects/blocks/CAudioBuffer.h"

#include <gtest/gtest.h>

TEST(CAudioBuffer, ReadOffsetIsTheDelayAndZeroReadsTheSampleJustWritten)
{
    for (int delay : {0, 1, 7, 9})
    {
        CAudioBuffer ring(10);
        ring.SetReadOffset(-delay);
        int heardAt = -1;
        for (int i = 0; i < 30; ++i)
        {
            ring.Write(i == 3 ? 1.0f : 0.0f);
            // The impulse written at i = 3 is heard at 3 + 7 = 10 for a delay of 7. A delay of 9
            // is the longest that ten samples can hold.
            if (ring.Read() == 1.0f)
                heardAt = i;
        }
        EXPECT_EQ(heardAt, 3 + delay) << delay;
    }
}

TEST(CAudioBuffer, ClearToASmallerSizeKeepsBothPositionsInside)
{
    CAudioBuffer ring(100);
    for (int i = 0; i < 80; ++i)
        ring.Write(1.0f);
    ring.SetReadOffset(-5);
    // The write position is at 80 here, outside the new size, so it has to go back to 0.
    ring.Clear(20);
    EXPECT_EQ(ring.GetSize(), 20);
    EXPECT_EQ(ring.GetWritePosition(), 0);
    EXPECT_LT(ring.GetReadPosition(), 20);
    for (int i = 0; i < 50; ++i)
    {
        ring.Write(0.0f);
        EXPECT_EQ(ring.Read(), 0.0f);
    }
    ring.Clear(500); // never beyond what is allocated
    EXPECT_EQ(ring.GetSize(), 100);
}
