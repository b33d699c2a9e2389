/*
 * Checks that the guard turns flush-to-zero on in the SSE control register for its scope, and that
 * the scope's end restores the whole register.
 */
#include "engine/core/services/vmFloatModeGuard.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

TEST(vmFloatModeGuard, GivesTheCallerItsModeBack)
{
    const unsigned int before = _mm_getcsr();
    {
        vmFloatModeGuard flushToZero;
        EXPECT_EQ(_mm_getcsr() & _MM_FLUSH_ZERO_ON, static_cast<unsigned>(_MM_FLUSH_ZERO_ON));
        volatile float tiny = 1e-30f;
        // The exact product, 1e-40, lies below the smallest normal float (about 1.18e-38);
        // volatile keeps the multiplication at run time, under the guard's mode.
        volatile float product = tiny * 1e-10f;
        EXPECT_EQ(product, 0.0f);
    }
    EXPECT_EQ(_mm_getcsr(), before);
}
