#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/dsp/filter/vmBiquadQuadLanesAvx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Positions where a piecewise curve changes its formula.
const std::vector<float> kCutoffBreakpoints = {
    0.30245f,    0.38987041f, 0.45438612f, 0.50936979f, 0.55908597f, 0.60545468f, 0.64950371f, 0.69186085f,
    0.73291892f, 0.77295548f, 0.8121658f,  0.85069597f, 0.88865632f, 0.92613447f, 0.96320587f};
const std::vector<float> kSaturationBreakpoints = {0.0863f,     0.17265762f, 0.26085067f, 0.34929094f,
                                                   0.44280583f, 0.54811639f, 0.67344344f};

// Value just below and just above x, relative to the value's own size.
template <typename Curve> float JumpAt(Curve curve, float x)
{
    const float below = curve(std::nextafter(x, -1e9f));
    const float above = curve(std::nextafter(x, 1e9f));
    return std::fabs(above - below) / std::max(1.0f, std::fabs(above));
}
} // namespace

TEST(vmFilterCurves, SoftClipIsLinearThenBendsSmoothlyIntoTheRails)
{
    struct Case
    {
        float x;
        float expected;
    };
    const Case cases[] = {{0.0f, 0.0f},   {0.5f, 0.5f},    {0.9f, 0.9f},   {1.0f, 0.975f},
                          {1.1f, 1.0f},   {5.0f, 1.0f},    {-0.9f, -0.9f}, {-1.0f, -0.975f},
                          {-1.1f, -1.0f}, {-1e30f, -1.0f}, {1e30f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(SoftClip(c.x), c.expected, 1e-6f) << c.x;
    for (float x : {0.9f, 1.1f, -0.9f, -1.1f})
        EXPECT_LT(JumpAt(SoftClip, x), 1e-5f) << x;
    for (float x = 0.0f; x < 2.0f; x += 0.001f)
    {
        EXPECT_EQ(SoftClip(-x), -SoftClip(x)) << x;
        EXPECT_LE(SoftClip(x), SoftClip(x + 0.001f)) << x;
    }
}

namespace
{
std::uint32_t Bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof(b));
    return b;
}

// The clipper's edge values: at and beside each breakpoint, both rails, signed zeros, infinities.
std::vector<float> ClipEdgeValues()
{
    std::vector<float> values = {0.0f,  -0.0f,  0.5f,  -0.5f,  1.0f,     -1.0f,    2.0f,
                                 -2.0f, 1e-30f, 1e30f, -1e30f, INFINITY, -INFINITY};
    for (float edge : {0.9f, 1.1f, -0.9f, -1.1f})
        values.insert(values.end(), {edge, std::nextafter(edge, -2.0f), std::nextafter(edge, 2.0f)});
    return values;
}

[[gnu::target("avx")]] void SoftClipEightLanes(const float* in, float* out)
{
    _mm256_storeu_ps(out, SoftClipLanesAvx(_mm256_loadu_ps(in)));
}
} // namespace

// The four-lane clipper gives SoftClip's bits in every lane: at and beside each breakpoint, on both rails,
// for signed zeros, infinities and NaN, with the lanes mixed (one lane linear, the others not) and all
// linear (the early return).
TEST(vmFilterCurves, SoftClipLanesMatchesSoftClipBitForBit)
{
    const std::vector<float> values = ClipEdgeValues();
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // Each value in every lane, beside three others that take each path in turn.
        for (int lane = 0; lane < 4; ++lane)
        {
            alignas(16) float in[4] = {0.25f, 1.0f, -1.05f, values[(i + 5) % values.size()]};
            in[lane] = values[i];
            alignas(16) float out[4];
            _mm_store_ps(out, SoftClipLanes(_mm_load_ps(in)));
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(Bits(out[k]), Bits(SoftClip(in[k]))) << "lane " << k << " of " << in[k];
        }
    }
    alignas(16) float out[4];
    _mm_store_ps(out, SoftClipLanes(_mm_set_ps(NAN, 0.3f, -0.2f, 0.1f)));
    EXPECT_TRUE(std::isnan(out[3]));
    EXPECT_EQ(out[0], 0.1f);
}

// The eight-lane clipper works on the magnitude and puts the sign back: the same bits as SoftClip for the
// edge values in every lane and for a fine sweep across both bends, lanes mixed, and NaN stays NaN.
TEST(vmFilterCurves, SoftClipLanesAvxMatchesSoftClipBitForBit)
{
    if (!WideLanesAvx())
        GTEST_SKIP() << "no AVX on this processor: the engine does not use this form here";
    std::vector<float> values = ClipEdgeValues();
    for (int i = -30000; i <= 30000; ++i)
        values.push_back(static_cast<float>(i) * 0.0001f + (i % 7) * 1e-7f);
    std::size_t failures = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const int lane = static_cast<int>(i % 8);
        float in[8] = {0.25f, 1.0f, -1.05f, -0.3f, 0.95f, -2.0f, 0.0f, values[(i * 7919) % values.size()]};
        in[lane] = values[i];
        float out[8];
        SoftClipEightLanes(in, out);
        for (int k = 0; k < 8; ++k)
            if (Bits(out[k]) != Bits(SoftClip(in[k])) && ++failures < 10)
                ADD_FAILURE() << "lane " << k << " of " << in[k] << ": " << out[k] << " for "
                              << SoftClip(in[k]);
    }
    EXPECT_EQ(failures, 0u);
    const float in[8] = {NAN, -NAN, 0.3f, 2.0f, -2.0f, 1.0f, -1.0f, 0.1f};
    float out[8];
    SoftClipEightLanes(in, out);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
    EXPECT_EQ(out[7], 0.1f);
}

TEST(vmFilterCurves, CutoffCurveSpansTheAudioRangeAndInvertsItself)
{
    EXPECT_FLOAT_EQ(NormToFrequency(0.0f), 16.0f);
    EXPECT_NEAR(NormToFrequency(1.0f), 20000.0f, 0.05f);
    EXPECT_NEAR(FrequencyToNorm(0.0f), -0.018962f, 1e-6f);
    EXPECT_NEAR(FrequencyToNorm(16.0f), 0.0f, 1e-7f);
    EXPECT_NEAR(FrequencyToNorm(20000.0f), 1.0f, 1e-5f);
    // Outside 0..1 the end segments go on straight.
    EXPECT_NEAR(NormToFrequency(-0.01f), 16.0f - 8.4379742f, 1e-4f);
    EXPECT_GT(NormToFrequency(1.01f), 20000.0f);

    for (float x : kCutoffBreakpoints)
        EXPECT_LT(JumpAt(NormToFrequency, x), 1e-4f) << x;
    float previous = NormToFrequency(0.0f);
    for (float x = 0.001f; x <= 1.0f; x += 0.001f)
    {
        const float freqHz = NormToFrequency(x);
        EXPECT_GT(freqHz, previous) << x;
        EXPECT_NEAR(FrequencyToNorm(freqHz), x, 2e-5f) << x;
        previous = freqHz;
    }
}

TEST(vmFilterCurves, SaturationFeedbackFallsFromOneToHalfWithoutSteps)
{
    EXPECT_FLOAT_EQ(SaturationFeedbackCurve(0.0f), 1.0f);
    EXPECT_NEAR(SaturationFeedbackCurve(1.0f), 0.5f, 1e-5f);
    for (float s : kSaturationBreakpoints)
        EXPECT_LT(JumpAt(SaturationFeedbackCurve, s), 2e-4f) << s;
    for (float s = 0.0f; s <= 1.0f; s += 0.001f)
    {
        EXPECT_LE(SaturationFeedbackCurve(s), 1.0f) << s;
        EXPECT_GE(SaturationFeedbackCurve(s), 0.5f - 1e-5f) << s;
    }
}
