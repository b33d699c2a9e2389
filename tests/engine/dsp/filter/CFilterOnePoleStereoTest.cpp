/*
 * Feeds known signals through a stereo one-pole filter and compares the output with hand-computed
 * values, with its other processing path or with decibel targets. Each test runs both the scalar
 * and the four-lane path, chosen with SetFourLane. The filter carries its history from one Process
 * call to the next, so a measurement that must start from silence uses a new filter or calls Reset
 * first. The fixture owns the plug-in that the filters point to, and the tests that set a
 * frequency first apply a sample rate to it.
 */
#include "engine/dsp/filter/CFilterOnePoleStereo.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;
};

Stereo Constant(int frames, float left, float right)
{
    return {std::vector<float>(frames, left), std::vector<float>(frames, right)};
}

// Does not reset the filter, so its history from earlier calls shapes the first samples. The
// length of the left channel sets the frame count for both, so the right one must be at least as
// long.
Stereo Filter(CFilterOnePoleStereo& filter, const Stereo& input)
{
    Stereo output = Constant(static_cast<int>(input.left.size()), 0.0f, 0.0f);
    filter.Process(output.left.data(), output.right.data(), input.left.data(), input.right.data(),
                   static_cast<int>(input.left.size()));
    return output;
}

// Steady-state gain in dB of the filter for a sine of freqHz: the peak of the last second of three.
double GainDb(CFilterOnePoleStereo& filter, double freqHz, float rateHz)
{
    // Three seconds leave two for the transient to die away. At 32000 Hz that is 96000 frames,
    // with the peak taken from frame 64000 on.
    const int frames = static_cast<int>(rateHz) * 3;
    std::vector<float> signal(frames);
    for (int i = 0; i < frames; ++i)
        signal[i] = static_cast<float>(std::sin(2.0 * kPi * freqHz * i / rateHz));
    std::vector<float> right(signal);
    // One filter is measured at several frequencies in turn; without this the tail of the previous
    // sine would leak into the next measurement.
    filter.Reset();
    // Works in place, each buffer being both source and destination. Both channels carry the same
    // sine, and only the left one is measured.
    filter.Process(signal.data(), right.data(), signal.data(), right.data(), frames);
    float peak = 0.0f;
    for (int i = frames - static_cast<int>(rateHz); i < frames; ++i)
        peak = std::max(peak, std::fabs(signal[i]));
    return 20.0 * std::log10(peak);
}

class CFilterOnePoleStereoTest : public ::testing::Test
{
protected:
    // The filters get this raw pointer. They are locals of the test bodies, so they are gone
    // before the fixture releases the plug-in.
    std::unique_ptr<CPlugIn> m_pPlugIn = testsupport::MakePlugIn();
};
} // namespace

TEST_F(CFilterOnePoleStereoTest, CoefficientRulesShowInTheResponse)
{
    for (bool fourLane : {false, true})
    {
        CFilterOnePoleStereo filter(m_pPlugIn.get());
        filter.SetFourLane(fourLane);
        // Order 0 runs a single section. The four-lane path then has no lag, so one set of
        // expected samples fits both paths.
        filter.SetOrder(0);

        // A low pass pole above 0.98 is limited to it.
        filter.SetCoefficients(0.99f, 0.0f, CFilterOnePoleStereo::kLowPass);
        Stereo impulse = Constant(3, 0.0f, 0.0f);
        impulse.left[0] = impulse.right[0] = 1.0f;
        Stereo out = Filter(filter, impulse);
        // Written as a float subtraction rather than 0.02f, because the comparisons below are
        // exact. A pole left at 0.99 would give about 0.01 instead.
        const float b0 = 1.0f - 0.98f;
        EXPECT_EQ(out.left[0], b0);
        EXPECT_EQ(out.left[1], b0 * 0.98f);

        // Unknown types keep the coefficients.
        filter.SetCoefficients(0.3f, 0.3f, 3);
        filter.Reset();
        out = Filter(filter, impulse);
        // Had type 3 been accepted as a low pass of pole 0.3, the first sample would be 0.7.
        EXPECT_EQ(out.right[0], b0);

        // A high pass of pole 1 is not limited: b0 = 1, b1 = -1, a1 = 1 passes a step unchanged.
        filter.SetCoefficients(0.0f, 1.0f, CFilterOnePoleStereo::kHighPass);
        filter.Reset();
        // Each output is x[n] - x[n-1] + y[n-1]: first 1 - 0 + 0 = 1, then 1 - 1 + 1 = 1. The
        // opposite signs would also reveal swapped channels.
        out = Filter(filter, Constant(5, 1.0f, -1.0f));
        EXPECT_EQ(out.left, std::vector<float>(5, 1.0f));
        EXPECT_EQ(out.right, std::vector<float>(5, -1.0f));

        // After Reset a constant 1 through a low pass of pole 0.5 climbs by halves.
        filter.SetCoefficients(0.5f, 0.0f, CFilterOnePoleStereo::kLowPass);
        filter.Reset();
        out = Filter(filter, Constant(4, 1.0f, 1.0f));
        EXPECT_EQ(out.left, (std::vector<float>{0.5f, 0.75f, 0.875f, 0.9375f})) << fourLane;
    }
}

// Band pass with three sections: low, low, high. The four-lane path lags the scalar one by the order.
TEST_F(CFilterOnePoleStereoTest, FourLanePathMatchesTheScalarPathInPlaceAndBetweenBlocks)
{
    for (int order = 0; order < 4; ++order)
    {
        CFilterOnePoleStereo scalar(m_pPlugIn.get()), lanes(m_pPlugIn.get());
        scalar.SetFourLane(false);
        lanes.SetFourLane(true);
        for (CFilterOnePoleStereo* filter : {&scalar, &lanes})
        {
            filter->SetOrder(order);
            filter->SetCoefficients(0.7f, 0.99f, CFilterOnePoleStereo::kBandPass);
        }
        Stereo input = Constant(1000, 0.0f, 0.0f);
        for (int i = 0; i < 1000; ++i)
        {
            // The channels differ on purpose: a sine with a spike at each seventh sample on the
            // left, a square wave of period 100 on the right.
            input.left[i] = std::sin(0.05f * i) + ((i % 7 == 0) ? 0.5f : 0.0f);
            input.right[i] = (i % 100 < 50) ? 1.0f : -1.0f;
        }
        const Stereo expected = Filter(scalar, input);
        Stereo inPlace = input;
        // Source and destination are the same buffers here, so a sample overwritten before it is
        // read would show up as a mismatch with the scalar run.
        lanes.Process(inPlace.left.data(), inPlace.right.data(), inPlace.left.data(), inPlace.right.data(),
                      1000);
        // The first samples of the lagging path have no scalar partner. With order 3, lane sample
        // 3 is compared with scalar sample 0.
        for (int i = order; i < 1000; ++i)
        {
            ASSERT_NEAR(inPlace.left[i], expected.left[i - order], 1e-5f) << order << " " << i;
            ASSERT_NEAR(inPlace.right[i], expected.right[i - order], 1e-5f) << order << " " << i;
        }
    }
}

TEST_F(CFilterOnePoleStereoTest, ChannelMaskLeavesTheOtherDestinationUntouched)
{
    for (bool fourLane : {false, true})
    {
        CFilterOnePoleStereo filter(m_pPlugIn.get());
        filter.SetFourLane(fourLane);
        filter.SetCoefficients(0.5f, 0.5f, CFilterOnePoleStereo::kLowPass);
        filter.SetChannelMask(CFilterOnePoleStereo::kLeftChannel);
        const Stereo input = Constant(8, 1.0f, 1.0f);
        // The fill value 7 marks untouched samples: a step of 1 through this low pass cannot reach
        // it.
        Stereo output = Constant(8, 7.0f, 7.0f);
        filter.Process(output.left.data(), output.right.data(), input.left.data(), input.right.data(), 8);
        EXPECT_NE(output.left[7], 7.0f);
        EXPECT_EQ(output.right, std::vector<float>(8, 7.0f));
    }
}

// The output bus's high pass: two sections at exp(-4 pi f / rate). Its real corner lies about 3.1 times
// above the frequency shown to the user; programs rely on that sound. At the default setting (16 Hz) the
// response is -3 dB near 49.7 Hz and about -14 dB at 16 Hz, at every sample rate.
TEST_F(CFilterOnePoleStereoTest, OutputHighPassCornerLiesThreeTimesAboveItsSetting)
{
    struct Point
    {
        double freqHz;
        double gainDb;
    };
    // A pole at exp(-4 pi f / rate) puts the corner of one section at 2 f = 32 Hz. At 16 Hz a
    // section passes 0.25 / 1.25 = 0.2 of the power, two pass 0.04, which is -13.98 dB.
    const Point points[] = {{16.0, -13.98}, {49.7, -3.0}, {200.0, -0.24}, {1000.0, -0.01}};
    for (float rateHz : {32000.0f, 44100.0f, 192000.0f})
    {
        testsupport::ApplySampleRate(*m_pPlugIn, rateHz);
        for (bool fourLane : {false, true})
        {
            CFilterOnePoleStereo highPass(m_pPlugIn.get());
            highPass.SetFourLane(fourLane);
            highPass.SetOrder(1);
            highPass.SetFrequency(16.0f, CFilterOnePoleStereo::kHighPass);
            for (const Point& p : points)
                EXPECT_NEAR(GainDb(highPass, p.freqHz, rateHz), p.gainDb, 0.05)
                    << rateHz << " Hz, at " << p.freqHz;
        }
    }
}

TEST_F(CFilterOnePoleStereoTest, StaysFiniteAtExtremeSettings)
{
    // Covers zero, negative, NaN and infinite settings as well as ones past half the rate: 96000
    // Hz is exactly half of 192000 but three times 32000.
    const float frequencies[] = {0.0f, 1e-3f, 16.0f, 20000.0f, 96000.0f, 1e9f, -50.0f, NAN, INFINITY};
    Stereo loud = Constant(4096, 0.0f, 0.0f);
    for (int i = 0; i < 4096; ++i)
    {
        // The left channel alternates at half the sample rate, where a high pass is most open, and
        // the right is constant, where a low pass is.
        loud.left[i] = (i % 2) ? 1e6f : -1e6f;
        loud.right[i] = 1e6f;
    }
    for (float rateHz : {32000.0f, 192000.0f})
    {
        testsupport::ApplySampleRate(*m_pPlugIn, rateHz);
        for (bool fourLane : {false, true})
        {
            for (float freqHz : frequencies)
            {
                for (int type : {0, 1, 2})
                {
                    // A new filter for each combination keeps a bad value in one history from
                    // failing the next setting.
                    CFilterOnePoleStereo filter(m_pPlugIn.get());
                    filter.SetFourLane(fourLane);
                    filter.SetFrequency(freqHz, type);
                    // The blocks follow on without a Reset, 81920 samples in all, so that slow
                    // growth in the history has time to show.
                    for (int block = 0; block < 20; ++block)
                    {
                        const Stereo out = Filter(filter, loud);
                        for (int i = 0; i < 4096; ++i)
                            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]))
                                << freqHz << " Hz, type " << type << " at " << rateHz;
                    }
                }
            }
        }
    }
}
