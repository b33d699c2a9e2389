/*
 * Checks a table of triangle slopes that is indexed by duty, by frequency, or answered by one
 * default row. Row picks among them so that the shorter slope does not fall below two samples, and
 * the tests compare row addresses to see which one it picked. The table listens to the
 * CSampleRateInfo it was built with and recomputes its rows in place when the rate changes, so
 * pointers to rows stay valid across a change.
 */
#include "engine/dsp/osc/vmPwmCoeffTable.h"

#include "engine/core/events/CSampleRateInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kSupportedRates[] = {32000.f, 44100.f, 48000.f, 88200.f, 96000.f, 176400.f, 192000.f};

bool IsFinite(const vmPwmCoeffRow& row)
{
    for (float v :
         {row.riseFactor, row.fallFactor, row.fallOverRise, row.riseOverFall, row.maxFreqHz, row.duty})
    {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Compares contents, not addresses: the edge rows are separate objects holding copies of their
// neighbours' values.
bool SameValues(const vmPwmCoeffRow& a, const vmPwmCoeffRow& b)
{
    return a.riseFactor == b.riseFactor && a.fallFactor == b.fallFactor && a.fallOverRise == b.fallOverRise &&
           a.riseOverFall == b.riseOverFall && a.maxFreqHz == b.maxFreqHz && a.duty == b.duty;
}
} // namespace

TEST(vmPwmCoeffTable, EdgeRowsAndDefaultRow)
{
    CSampleRateInfo rateInfo;
    vmPwmCoeffTable table(rateInfo, 4000, 8000);
    ASSERT_EQ(table.GetLastDutyIndex(), 4000);
    const double rate = 44100.0;

    // Duty 1/4000: rises in b R / f samples, falls in (1 - b) R / f.
    const vmPwmCoeffRow& first = table.DutyRow(1);
    const double b = 1.0 / 4000.0;
    EXPECT_FLOAT_EQ(first.riseFactor, static_cast<float>(1.0 / (b * rate)));
    EXPECT_FLOAT_EQ(first.fallFactor, static_cast<float>(1.0 / ((1.0 - b) * rate)));
    EXPECT_FLOAT_EQ(first.fallOverRise, 3999.0f);
    EXPECT_FLOAT_EQ(first.riseOverFall, 1.0f / 3999.0f);
    // This is the frequency at which the rise lasts two samples: b R = 11.025, so 5.5125 Hz.
    EXPECT_FLOAT_EQ(first.maxFreqHz, static_cast<float>(b * rate * 0.5));
    EXPECT_FLOAT_EQ(first.duty, 0.00025f);

    // Duties 0 and 1 have no slope on one side: they copy their neighbours.
    EXPECT_TRUE(SameValues(table.DutyRow(0), table.DutyRow(1)));
    EXPECT_TRUE(SameValues(table.DutyRow(4000), table.DutyRow(3999)));
    EXPECT_FLOAT_EQ(table.DutyRow(3999).duty, 0.99975f);
    // 5 Hz lies under the 5.5125 Hz limit that the edge rows copy, so the duty row is still
    // chosen.
    EXPECT_EQ(&table.Row(5.0f, 1.0f), &table.DutyRow(4000));
    EXPECT_EQ(&table.Row(1.0f, 0.0f), &table.DutyRow(0));

    const vmPwmCoeffRow& fallback = table.DefaultRow();
    EXPECT_FLOAT_EQ(fallback.riseFactor, static_cast<float>(2.0 / rate));
    EXPECT_FLOAT_EQ(fallback.fallFactor, static_cast<float>(2.0 / rate));
    EXPECT_EQ(fallback.fallOverRise, 1.0f);
    EXPECT_EQ(fallback.riseOverFall, 1.0f);
    EXPECT_FLOAT_EQ(fallback.maxFreqHz, 22050.0f);
    EXPECT_EQ(fallback.duty, 0.5f);

    // A frequency row keeps the short segment at exactly 2 samples: (1 - e) R / j.
    for (int j : {1, 441, 2206, 7999, 8000})
    {
        // For j = 2206 the short part is 2 x 2206 / 44100 = 0.100045 of the period, so the duty is
        // about 0.89996.
        const vmPwmCoeffRow& row = table.FreqRow(j);
        EXPECT_NEAR((1.0 - row.duty) * rate / j, 2.0, 1e-3) << j;
        EXPECT_EQ(row.maxFreqHz, static_cast<float>(j));
    }
}

TEST(vmPwmCoeffTable, LookupChoosesDutyRowThenFrequencyRowThenDefault)
{
    CSampleRateInfo rateInfo;
    vmPwmCoeffTable table(rateInfo, 4000, 8000);
    struct Case
    {
        float freqHz;
        float duty;
        const vmPwmCoeffRow* expected;
    };
    // A duty row serves up to and including its limit: for duty 0.9 that is 0.1 x 44100 / 2 = 2205
    // Hz. Above it the frequency is cut to a whole number, 7999.9 to 7999, and picks a frequency
    // row. From 8000 Hz on the default row answers, although FreqRow(8000) exists.
    const Case cases[] = {
        {11025.0f, 0.5f, &table.DutyRow(2000)}, // shorter segment exactly 2 samples
        {11026.0f, 0.5f, &table.DefaultRow()},  {2205.0f, 0.9f, &table.DutyRow(3600)},
        {2206.0f, 0.9f, &table.FreqRow(2206)},  {7999.9f, 0.9f, &table.FreqRow(7999)},
        {8000.0f, 0.9f, &table.DefaultRow()},   {5.0f, -3.0f, &table.DutyRow(0)}, // duty clamped
        {5.0f, 7.0f, &table.DutyRow(4000)},     {5.0f, NAN, &table.DutyRow(0)},
        {NAN, 0.5f, &table.DefaultRow()},       {-440.0f, 0.25f, &table.DutyRow(1000)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(&table.Row(c.freqHz, c.duty), c.expected) << c.freqHz << " Hz, duty " << c.duty;
}

// Every row describes a triangle whose rise and fall add up to one period, at every rate, rebuilt in place.
TEST(vmPwmCoeffTable, RowsFollowTheSampleRateInPlaceAndStayFinite)
{
    CSampleRateInfo rateInfo;
    vmPwmCoeffTable table(rateInfo, 4000, 8000);
    const vmPwmCoeffRow* half = &table.DutyRow(2000);
    for (float rate : kSupportedRates)
    {
        // The rows are read right after this call, so the table has to be rebuilt by the time Set
        // returns.
        ASSERT_TRUE(rateInfo.Set(rate));
        EXPECT_EQ(&table.DutyRow(2000), half);
        EXPECT_FLOAT_EQ(half->maxFreqHz, rate / 4.0f);
        for (int j = 0; j <= 4000; j += 7)
        {
            const vmPwmCoeffRow& row = table.DutyRow(j);
            // The inverse factors are the rise and fall lengths at 1 Hz, b R and (1 - b) R, whose
            // sum is R. The tolerance scales with the rate.
            ASSERT_NEAR(1.0 / row.riseFactor + 1.0 / row.fallFactor, rate, rate * 1e-5) << rate << " " << j;
        }
        for (int j = 1; j <= 8000; j += 13)
        {
            const vmPwmCoeffRow& row = table.FreqRow(j);
            ASSERT_NEAR(1.0 / row.riseFactor + 1.0 / row.fallFactor, rate, rate * 1e-5) << rate << " " << j;
        }
    }
    // Rates the synthesizer is not tuned for still give finite rows.
    for (float rate : {1.0f, 8000.0f, 16000.0f, 768000.0f})
    {
        ASSERT_TRUE(rateInfo.Set(rate));
        for (int j = 0; j <= 4000; ++j)
            ASSERT_TRUE(IsFinite(table.DutyRow(j))) << rate << " " << j;
        // Includes j = 0, where the two-sample rule gives a short part of zero length. At 8000 Hz
        // the part 2 j / R exceeds the whole period above j = 4000, and these rows must be finite
        // too.
        for (int j = 0; j <= 8000; ++j)
            ASSERT_TRUE(IsFinite(table.FreqRow(j))) << rate << " " << j;
        ASSERT_TRUE(IsFinite(table.DefaultRow()));
    }
}

TEST(vmPwmCoeffTable, StopsListeningWhenDeleted)
{
    CSampleRateInfo rateInfo;
    {
        // The inner scope destroys the table while rateInfo lives on, the order a listener needs
        // in order to unregister.
        vmPwmCoeffTable table(rateInfo, 4000, 8000);
        EXPECT_EQ(rateInfo.GetListenerCount(), 1);
    }
    EXPECT_EQ(rateInfo.GetListenerCount(), 0);
    // A table still registered here would be called after its destruction.
    EXPECT_TRUE(rateInfo.Set(48000.0f));
}
