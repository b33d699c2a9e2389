// The Butterworth tables and the pre-warping curves they are filled with: the curves' fixed points and
// extensions, the section gains, the limits of the normalised frequency, and a refill in place on a new
// sample rate.

#include "engine/dsp/filter/vmFilterCoeffsButterworth.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/dsp/filter/vmFilterPrewarp.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Gain of a section at DC and at Nyquist.
double DcGain(const vmBiquadCoeffs& e)
{
    return (2.0 * e.c0 + e.c1) / (1.0 - e.c2 - e.c3);
}
double NyquistGain(const vmBiquadCoeffs& e)
{
    return (2.0 * e.c0 - e.c1) / (1.0 + e.c2 - e.c3);
}

bool SameEntry(const vmBiquadCoeffs& a, const vmBiquadCoeffs& b)
{
    return a.c0 == b.c0 && a.c1 == b.c1 && a.c2 == b.c2 && a.c3 == b.c3;
}
} // namespace

TEST(vmFilterPrewarp, FixedPointsExtensionsAndTheTrueCurveInBetween)
{
    struct Case
    {
        float (*curve)(float);
        float x;
        float expected;
        float tolerance;
    };
    const Case cases[] = {
        {PrewarpTan, 0.002f, 0.0062832683f, 1e-6f},
        {PrewarpTan, 0.2836288f, 1.2372437f, 1e-5f},
        {PrewarpTan, 0.43631676f, 4.931464f, 1e-4f},
        {PrewarpTan, 0.49798346f, 157.84592f, 1e-2f},
        // The long first segment: 1 kHz at 44.1 kHz comes out 35 % above tan(pi x).
        {PrewarpTan, 1000.0f / 44100.0f, 0.0966458f, 1e-5f},
        {PrewarpCot, 0.002f, 159.15285f, 1e-3f},
        {PrewarpCot, 0.21049412f, 1.2850683f, 1e-5f},
        // Extensions beyond the first and the last point.
        {PrewarpCot, 0.001f, 238.10f, 0.05f},
        {PrewarpCot, 0.498f, 0.00629f, 1e-4f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve(c.x), c.expected, c.tolerance) << c.x;
    // Where the points lie close, the curves follow tan and cot to well under 1 %.
    for (float x : {0.005f, 0.01f, 0.03f, 0.05f})
        EXPECT_NEAR(PrewarpCot(x), 1.0 / std::tan(kPi * x), 0.005 / std::tan(kPi * x)) << x;
    for (float x : {0.45f, 0.47f, 0.49f})
        EXPECT_NEAR(PrewarpTan(x), std::tan(kPi * x), 0.005 * std::tan(kPi * x)) << x;
}

TEST(vmFilterCoeffsButterworth, SectionsPassTheirBandAtUnityGain)
{
    CSampleRateInfo rate;
    vmFilterCoeffsButterworth tables(rate);
    for (int i : {0, 1000, 4000, 7000, 7999})
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(tables.LowPass2(i).c1, 2.0f * tables.LowPass2(i).c0);
        EXPECT_FLOAT_EQ(tables.HighPass2(i).c1, -2.0f * tables.HighPass2(i).c0);
        for (const vmBiquadCoeffs& e :
             {tables.LowPass2(i), tables.LowPass4(i).first, tables.LowPass4(i).second})
            EXPECT_NEAR(DcGain(e), 1.0, 1e-3);
        for (const vmBiquadCoeffs& e :
             {tables.HighPass2(i), tables.HighPass4(i).first, tables.HighPass4(i).second})
            EXPECT_NEAR(NyquistGain(e), 1.0, 1e-3);
    }
}

TEST(vmFilterCoeffsButterworth, IndexAndFrequencyLimits)
{
    EXPECT_EQ(vmFilterCoeffsButterworth::IndexOf(-0.3f), 0);
    EXPECT_EQ(vmFilterCoeffsButterworth::IndexOf(std::nanf("")), 0);
    EXPECT_EQ(vmFilterCoeffsButterworth::IndexOf(0.5f), 3999);
    EXPECT_EQ(vmFilterCoeffsButterworth::IndexOf(1.0f), 7998);
    EXPECT_EQ(vmFilterCoeffsButterworth::IndexOf(1.7f), 7999);
    EXPECT_FLOAT_EQ(vmFilterCoeffsButterworth::EntryFrequency(0), 16.0f);
    EXPECT_NEAR(vmFilterCoeffsButterworth::EntryFrequency(7999), 20000.0f, 0.5f);

    CSampleRateInfo rate;
    vmFilterCoeffsButterworth tables(rate);
    // At 44.1 kHz every corner below 44.1 Hz shares the lowest one (0.001 of the rate).
    const vmBiquadCoeffs lowest = vmFilterCoeffsButterworth::LowPassSection(PrewarpCot(0.001f), 1.4142135f);
    EXPECT_TRUE(SameEntry(tables.LowPass2(0), lowest));
    EXPECT_TRUE(SameEntry(tables.LowPass2(100), lowest));

    // At 32 kHz the upper entries stop at 0.498 of the rate (15936 Hz).
    rate.Set(32000.0f);
    const vmBiquadCoeffs highest = vmFilterCoeffsButterworth::HighPassSection(PrewarpTan(0.498f), 1.4142135f);
    EXPECT_TRUE(SameEntry(tables.HighPass2(7999), highest));
    EXPECT_TRUE(SameEntry(tables.HighPass2(7990), highest));
}

// The four-lane form picks the entry the scalar form picks for every cutoff: limits, NaN, infinities, the
// edges of entries, and a sweep across the whole range in steps that fall between entries.
TEST(vmFilterCoeffsButterworth, IndexOfLanesPicksTheScalarEntries)
{
    std::vector<float> cutoffs = {-0.3f,
                                  -0.0f,
                                  0.0f,
                                  1e-30f,
                                  1.0f / 7998.0f,
                                  std::nextafter(1.0f / 7998.0f, 0.0f),
                                  0.5f,
                                  1.0f,
                                  std::nextafter(7999.0f / 7998.0f, 0.0f),
                                  7999.0f / 7998.0f,
                                  1.7f,
                                  3e9f,
                                  -3e9f,
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::nanf(""),
                                  -std::nanf("")};
    for (float c = -0.01f; c < 1.02f; c += 0.0000371f)
        cutoffs.push_back(c);
    while (cutoffs.size() % 4 != 0)
        cutoffs.push_back(0.25f);
    for (std::size_t i = 0; i < cutoffs.size(); i += 4)
    {
        alignas(16) int lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                        vmFilterCoeffsButterworth::IndexOfLanes(_mm_loadu_ps(&cutoffs[i])));
        for (std::size_t k = 0; k < 4; ++k)
            ASSERT_EQ(lanes[k], vmFilterCoeffsButterworth::IndexOf(cutoffs[i + k]))
                << "cutoff " << cutoffs[i + k];
    }
}

TEST(vmFilterCoeffsButterworth, ANewRateRefillsInPlaceWithoutAllocating)
{
    CSampleRateInfo rate;
    vmFilterCoeffsButterworth tables(rate);
    const vmBiquadCoeffs* pBefore = &tables.LowPass4(5000).first;
    {
        testsupport::AllocationCounter allocations;
        rate.Set(96000.0f);
        EXPECT_EQ(allocations.GetCount(), 0);
    }
    EXPECT_EQ(&tables.LowPass4(5000).first, pBefore);
    CSampleRateInfo fresh;
    fresh.Set(96000.0f);
    vmFilterCoeffsButterworth expected(fresh);
    for (int i = 0; i < vmFilterCoeffsButterworth::kEntries; i += 97)
    {
        ASSERT_TRUE(SameEntry(tables.LowPass2(i), expected.LowPass2(i))) << i;
        ASSERT_TRUE(SameEntry(tables.HighPass4(i).second, expected.HighPass4(i).second)) << i;
    }
}
