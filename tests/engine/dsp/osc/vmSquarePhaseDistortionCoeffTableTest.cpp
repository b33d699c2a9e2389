/*
 * Checks a coefficient table that turns a frequency and an amount into a phase slope, a hold time
 * and the highest frequency a row can serve. The table is built on a CSampleRateInfo, and both
 * tests work out what they expect from the sample rate and the phase top, 8191. The first reads
 * single rows and the choice Row() makes between amount rows, frequency rows and the default row.
 * The second changes the rate on the same CSampleRateInfo and expects the existing table to follow
 * without being told.
 */
#include "engine/dsp/osc/vmSquarePhaseDistortionCoeffTable.h"

#include "engine/core/events/CSampleRateInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Both ramps plus the hold fill exactly one period: rate / f samples.
double SamplesPerPeriodAtOneHz(const vmSquarePhaseDistortionCoeffRow& row, int phaseTop)
{
    // slopeFactor is the phase step per sample at 1 Hz, so phaseTop / slopeFactor is the length of
    // one ramp. With no hold at 44100 Hz this is 2 * 8191 / (2 * 8191 / 44100) + 0 = 44100.
    return 2.0 * phaseTop / row.slopeFactor + row.holdSamplesFactor;
}

bool IsFinite(const vmSquarePhaseDistortionCoeffRow& row)
{
    return std::isfinite(row.slopeFactor) && std::isfinite(row.inverseSlopeFactor) &&
           std::isfinite(row.holdSamplesFactor) && std::isfinite(row.maxFreqHz) &&
           std::isfinite(row.holdFraction);
}
} // namespace

TEST(vmSquarePhaseDistortionCoeffTable, RowsAndDefault)
{
    CSampleRateInfo rateInfo;
    vmSquarePhaseDistortionCoeffTable table(rateInfo, 2000, 10000, 8192);
    ASSERT_EQ(table.GetPhaseTop(), 8191);

    // Amount 0: a pure triangle phase, no hold, good up to the half rate.
    const vmSquarePhaseDistortionCoeffRow& none = table.AmountRow(0);
    EXPECT_EQ(none.holdSamplesFactor, 0.0f);
    EXPECT_EQ(none.holdFraction, 0.0f);
    EXPECT_FLOAT_EQ(none.slopeFactor, 2.0f * 8191.0f / 44100.0f);
    EXPECT_FLOAT_EQ(none.inverseSlopeFactor, 44100.0f / (2.0f * 8191.0f));
    EXPECT_FLOAT_EQ(none.maxFreqHz, 22050.0f);

    // Row i holds i / 2000 of the period, so a full hold is never reached: row 1999 leaves 0.0005
    // for the two ramps. They shrink to one sample each at 0.0005 * 44100 / 2 = 11.025 Hz, the
    // row's limit.
    const vmSquarePhaseDistortionCoeffRow& last = table.AmountRow(1999);
    EXPECT_FLOAT_EQ(last.holdFraction, 0.9995f);
    EXPECT_FLOAT_EQ(last.holdSamplesFactor, 0.9995f * 44100.0f);
    EXPECT_FLOAT_EQ(last.maxFreqHz, 0.0005f * 44100.0f / 2.0f);

    // Frequency row k serves k + 1 Hz with ramps of one sample each.
    const vmSquarePhaseDistortionCoeffRow& row = table.FreqRow(999);
    EXPECT_FLOAT_EQ(row.maxFreqHz, 1000.0f);
    // At 1000 Hz a period is 44.1 samples; two go to the ramps and 42.1 to the hold, which scaled
    // to 1 Hz is 42100.
    EXPECT_FLOAT_EQ(row.holdSamplesFactor, 44100.0f - 2000.0f);

    const vmSquarePhaseDistortionCoeffRow& fallback = table.DefaultRow();
    EXPECT_EQ(fallback.holdSamplesFactor, 0.0f);
    EXPECT_FLOAT_EQ(fallback.slopeFactor, none.slopeFactor);
    EXPECT_FLOAT_EQ(fallback.maxFreqHz, 22050.0f);

    struct Case
    {
        float freqHz;
        float amount;
        const vmSquarePhaseDistortionCoeffRow* expected;
    };
    const float amountNineMax = table.AmountRow(1799).maxFreqHz;
    // Amount 0.9 falls on row 1799, since 0.9 * 1999 = 1799.1, and that row serves up to about
    // 2216 Hz, its limit included. Above it the frequency rows take over up to 8191 Hz, then the
    // default row. Amounts out of range are clamped and a NaN amount counts as 0, but a NaN
    // frequency gives the default row.
    const Case cases[] = {
        {20000.0f, 0.0f, &table.AmountRow(0)}, {amountNineMax, 0.9f, &table.AmountRow(1799)},
        {3000.5f, 0.9f, &table.FreqRow(3000)}, {8191.0f, 0.9f, &table.FreqRow(8191)},
        {8191.5f, 0.9f, &table.DefaultRow()},  {10.0f, 5.0f, &table.AmountRow(1999)},
        {100.0f, -1.0f, &table.AmountRow(0)},  {NAN, 0.9f, &table.DefaultRow()},
        {100.0f, NAN, &table.AmountRow(0)},
    };
    // Addresses are compared, because different rows can hold equal values.
    for (const Case& c : cases)
        EXPECT_EQ(&table.Row(c.freqHz, c.amount), c.expected) << c.freqHz << " Hz, amount " << c.amount;
}

TEST(vmSquarePhaseDistortionCoeffTable, RowsFollowTheSampleRateAndStayFinite)
{
    CSampleRateInfo rateInfo;
    vmSquarePhaseDistortionCoeffTable table(rateInfo, 2000, 10000, 8192);
    for (float rate : {32000.f, 44100.f, 48000.f, 88200.f, 96000.f, 176400.f, 192000.f})
    {
        ASSERT_TRUE(rateInfo.Set(rate));
        EXPECT_FLOAT_EQ(table.DefaultRow().maxFreqHz, rate / 2.0f);
        for (int i = 0; i < 2000; i += 3)
            ASSERT_NEAR(SamplesPerPeriodAtOneHz(table.AmountRow(i), 8191), rate, rate * 1e-5)
                << rate << " " << i;
        for (int k = 0; k < 10000; k += 11)
            ASSERT_NEAR(SamplesPerPeriodAtOneHz(table.FreqRow(k), 8191), rate, rate * 1e-5)
                << rate << " " << k;
    }
    // Extreme rates leave no room for two one-sample ramps in many frequency rows: at 8000 Hz, row
    // 4999 would get a hold of 8000 - 2 * 5000 = -2000. The hold must stop at 0 there.
    for (float rate : {1.0f, 8000.0f, 768000.0f})
    {
        ASSERT_TRUE(rateInfo.Set(rate));
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(IsFinite(table.AmountRow(i))) << rate << " " << i;
        for (int k = 0; k < 10000; ++k)
        {
            ASSERT_TRUE(IsFinite(table.FreqRow(k))) << rate << " " << k;
            ASSERT_GE(table.FreqRow(k).holdSamplesFactor, 0.0f) << rate << " " << k;
        }
    }
}
