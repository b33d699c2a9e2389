#include "engine/dsp/osc/vmBandlimitedImpulseTableMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace
{
// Centre of gravity of a float row, in taps.
double Centroid(const float* taps)
{
    double weighted = 0.0, sum = 0.0;
    for (int k = 0; k < vmBandlimitedImpulseTableMgr::kTaps; ++k)
    {
        weighted += k * static_cast<double>(taps[k]);
        sum += taps[k];
    }
    return weighted / sum;
}
} // namespace

TEST(vmBandlimitedImpulseTableMgr, EveryRowHasUnityGain)
{
    const auto table = std::make_unique<vmBandlimitedImpulseTableMgr>();
    for (int r = 0; r < vmBandlimitedImpulseTableMgr::kRows; ++r)
    {
        std::int64_t fixedSum = 0;
        double floatSum = 0.0;
        for (int k = 0; k < vmBandlimitedImpulseTableMgr::kTaps; ++k)
        {
            fixedSum += table->FixedRow(r)[k];
            floatSum += table->FloatRow(r)[k];
            // The fixed row is the float row (which is doubled) in Q30, up to the centre taps' correction.
            ASSERT_NEAR(table->FixedRow(r)[k] / 1073741824.0, table->FloatRow(r)[k] / 2.0, 1e-6)
                << r << " " << k;
        }
        ASSERT_EQ(fixedSum, 1073741824) << r;
        ASSERT_NEAR(floatSum, 2.0, 1e-5) << r;
    }
}

// Row r is the impulse delayed by r / 256 sample: it peaks in the middle and moves later row by row,
// by one sample over the whole table.
TEST(vmBandlimitedImpulseTableMgr, RowsStepThroughOneSampleOfDelay)
{
    const auto table = std::make_unique<vmBandlimitedImpulseTableMgr>();
    const float* first = table->FloatRow(0);
    int peak = 0;
    for (int k = 1; k < vmBandlimitedImpulseTableMgr::kTaps; ++k)
    {
        if (first[k] > first[peak])
            peak = k;
    }
    EXPECT_GE(peak, 14);
    EXPECT_LE(peak, 17);
    double previous = Centroid(first);
    for (int r = 1; r < vmBandlimitedImpulseTableMgr::kRows; ++r)
    {
        const double centroid = Centroid(table->FloatRow(r));
        ASSERT_NEAR(centroid - previous, 1.0 / 256.0, 0.5 / 256.0) << r;
        previous = centroid;
    }
    EXPECT_EQ(table->FloatRow(-5), table->FloatRow(0));
    EXPECT_EQ(table->FixedRow(300), table->FixedRow(255));
}
