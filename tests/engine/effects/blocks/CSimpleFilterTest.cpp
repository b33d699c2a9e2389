#include "engine/effects/blocks/CSimpleFilter.h"

#include "BlockTestSupport.h"

#include <gtest/gtest.h>

TEST(CSimpleFilter, StartsAsAPassThroughAndKeepsLoudStates)
{
    auto env = blocktest::MakeEnvAt(48000.0f);
    CSimpleFilter filter(env.get());
    for (float x : {0.25f, -3.0f, 8.0f, 1e-3f})
        EXPECT_EQ(filter.Process(x), x);

    // A low pass with a slow pole on a loud constant: the state rises above 2 and must stay there
    // (values of 2 and more are signal, not denormals).
    filter.SetCoefficients(0.1f, 0.9f, 0.0f);
    float y = 0.0f;
    for (int i = 0; i < 200; ++i)
        y = filter.Process(4.0f);
    EXPECT_NEAR(y, 4.0f, 1e-3f);
    // The negated high pass s - x of the same section.
    filter.SetCoefficients(0.1f, 0.9f, -1.0f);
    EXPECT_NEAR(filter.Process(4.0f), 0.0f, 1e-3f);
    // Tiny states decay to exactly 0; a suspend clears them.
    filter.SetCoefficients(0.0f, 0.5f, 0.0f);
    for (int i = 0; i < 200; ++i)
        y = filter.Process(0.0f);
    EXPECT_EQ(y, 0.0f);
    filter.SetCoefficients(0.1f, 0.9f, 0.0f);
    filter.Process(4.0f);
    env->suspend();
    EXPECT_EQ(filter.GetState(0), 0.0f);
}
