/*
 * Checks that an all-pass filter changes no level and keeps its corner frequency when the sample
 * rate changes.
 */
#include "engine/effects/blocks/CFilterAllPass.h"

#include "BlockTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CFilterAllPass, UnitGainAtEveryFrequencyAndRateChangesKeepTheCorner)
{
    auto env = blocktest::MakeEnvAt(44100.0f);
    CFilterAllPass filter(env.get(), 4);
    filter.SetCorner(1000.0f);
    // k is the corner in radians per sample, about 0.1425, which gives a coefficient of about
    // 0.7506.
    const double k = 1000.0 * 2.0 * M_PI / 44100.0;
    EXPECT_DOUBLE_EQ(filter.GetCoefficient(), (1.0 - k) / (1.0 + k));
    for (double freqHz : {100.0, 1000.0, 8000.0})
    {
        filter.Reset();
        double inEnergy = 0.0, outEnergy = 0.0;
        for (int i = 0; i < 44100; ++i)
        {
            const double x = std::sin(2.0 * M_PI * freqHz * i / 44100.0);
            const double y = filter.Process(x);
            // The first 0.1 s is left out because the filter starts from rest.
            if (i >= 4410)
            {
                inEnergy += x * x;
                outEnergy += y * y;
            }
        }
        EXPECT_NEAR(outEnergy / inEnergy, 1.0, 1e-3) << freqHz;
    }
    // SetCorner() is not called again; the filter must recompute its coefficient, now about 0.877,
    // from the stored corner.
    testsupport::ApplySampleRate(*env, 96000.0f);
    const double k96 = 1000.0 * 2.0 * M_PI / 96000.0;
    EXPECT_DOUBLE_EQ(filter.GetCoefficient(), (1.0 - k96) / (1.0 + k96));
}
