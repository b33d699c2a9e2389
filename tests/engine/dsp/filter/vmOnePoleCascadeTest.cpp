/*
 * Runs the scalar and the SSE form of a cascade of one-pole sections from copies of one state over
 * the same input and compares them. Noise split over two calls checks the lag and the state
 * carried between calls, and an impulse checks that the decay ends in exact zero. Only the SSE
 * calls run inside a vmFloatModeGuard scope.
 */
#include "engine/dsp/filter/vmOnePoleCascade.h"
#include "engine/core/services/vmFloatModeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Sections 0 and 1 low pass, 2 and 3 high pass: every coefficient slot holds a different value.
vmOnePoleCascadeState MakeBandPass(float lowPole, float highPole)
{
    vmOnePoleCascadeState state{};
    // Gives the high pass unity gain at half the sample rate: (gain + gain) / (1 + highPole) = 1,
    // so a pole of 0.995 needs 0.9975. For the low pass, 1 - lowPole does the same at DC.
    const float gain = (highPole + 1.0f) * 0.5f;
    const float b0[4] = {1.0f - lowPole, 1.0f - lowPole, gain, gain};
    const float b1[4] = {0.0f, 0.0f, -gain, -gain};
    const float a1[4] = {lowPole, lowPole, highPole, highPole};
    for (int k = 0; k < 4; ++k)
    {
        state.b0[k] = b0[k];
        state.b1[k] = b1[k];
        state.a1[k] = a1[k];
    }
    return state;
}

std::vector<float> Noise(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> values(n);
    for (float& v : values)
        v = uniform(generator);
    return values;
}
} // namespace

// The four-lane form feeds each section the previous section's output of the previous sample, so it runs
// lastSection samples behind the scalar reference and otherwise matches it.
TEST(vmOnePoleCascade, FourLaneFormIsTheScalarFormDelayedByTheOrder)
{
    const std::vector<float> input = Noise(4000, 7);
    for (int lastSection = 0; lastSection < 4; ++lastSection)
    {
        for (float lowPole : {0.0f, 0.5f, 0.98f})
        {
            vmOnePoleCascadeState scalarState = MakeBandPass(lowPole, 0.995f);
            vmOnePoleCascadeState laneState = scalarState;
            std::vector<float> scalar(input.size()), lanes(input.size());
            // Split the run so that the state carried between calls is checked too.
            const int half = static_cast<int>(input.size()) / 2 + 1;
            // The parts are 2001 and 1999 samples long, so neither is a multiple of four.
            OnePoleCascadeScalar(scalarState, lastSection, scalar.data(), input.data(), half);
            OnePoleCascadeScalar(scalarState, lastSection, scalar.data() + half, input.data() + half,
                                 static_cast<int>(input.size()) - half);
            {
                vmFloatModeGuard flushToZero;
                OnePoleCascadeSse(laneState, lastSection, lanes.data(), input.data(), half);
                OnePoleCascadeSse(laneState, lastSection, lanes.data() + half, input.data() + half,
                                  static_cast<int>(input.size()) - half);
            }
            // The sections start from zero, and input sample 0 moves on one section per sample:
            // with lastSection 2 it reaches the output at sample 2.
            for (int i = 0; i < lastSection; ++i)
                EXPECT_EQ(lanes[i], 0.0f);
            for (size_t i = lastSection; i < input.size(); ++i)
                ASSERT_NEAR(lanes[i], scalar[i - lastSection], 1e-5f)
                    << "section " << lastSection << " pole " << lowPole << " sample " << i;
        }
    }
}

TEST(vmOnePoleCascade, DecayIntoTheDenormalRangeEndsInExactZero)
{
    vmOnePoleCascadeState scalarState = MakeBandPass(0.9f, 0.9f);
    vmOnePoleCascadeState laneState = scalarState;
    std::vector<float> signal(20000, 0.0f);
    // A single pole of 0.9 takes this impulse below the smallest normal float after about 830
    // samples; the repeated poles take somewhat longer, still far within 20000.
    signal[0] = 1.0f;
    std::vector<float> scalar(signal.size()), lanes(signal.size());
    OnePoleCascadeScalar(scalarState, 3, scalar.data(), signal.data(), static_cast<int>(signal.size()));
    {
        vmFloatModeGuard flushToZero;
        OnePoleCascadeSse(laneState, 3, lanes.data(), signal.data(), static_cast<int>(signal.size()));
    }
    for (size_t i = 0; i < signal.size(); ++i)
    {
        // The limit is the smallest normal float, so a nonzero value below it is a denormal.
        ASSERT_TRUE(scalar[i] == 0.0f || std::fabs(scalar[i]) >= 1.17549435e-38f) << i;
        ASSERT_TRUE(lanes[i] == 0.0f || std::fabs(lanes[i]) >= 1.17549435e-38f) << i;
    }
    // Denormals can stall a decay: 0.9 times four of the smallest steps is 3.6, which rounds back
    // to four.
    EXPECT_EQ(scalar.back(), 0.0f);
    EXPECT_EQ(lanes.back(), 0.0f);
}
