#include "engine/core/services/vmCutoffCurve.h"

namespace
{
constexpr int kSegments = 16;

// Start of each segment of the cutoff curve: position, frequency there, and the slope in both directions
// (Hz per unit and its reciprocal, kept as measured so that the two functions invert each other closely).
struct CutoffSegment
{
    float norm;
    float freqHz;
    float hzPerUnit;
    float unitsPerHz;
};

constexpr CutoffSegment kCutoffSegments[kSegments] = {
    {0.0f, 16.0f, 843.79742f, 0.0011851186f},
    {0.30245f, 271.20651f, 2405.0525f, 0.00041579132f},
    {0.38987041f, 481.45718f, 3774.1624f, 0.00026495947f},
    {0.45438612f, 724.95001f, 5392.2983f, 0.00018544968f},
    {0.50936979f, 1021.4384f, 7376.1016f, 0.00013557298f},
    {0.55908597f, 1388.1497f, 9835.6943f, 0.0001016705f},
    {0.60545468f, 1844.2183f, 12896.517f, 7.7540317e-05f},
    {0.64950371f, 2412.2979f, 16709.154f, 5.9847436e-05f},
    {0.69186085f, 3120.0493f, 21456.764f, 4.6605353e-05f},
    {0.73291892f, 4001.0227f, 27363.219f, 3.6545407e-05f},
    {0.77295548f, 5096.5527f, 34703.562f, 2.8815486e-05f},
    {0.8121658f, 6457.29f, 43815.359f, 2.2823046e-05f},
    {0.85069597f, 8145.5024f, 55113.277f, 1.8144448e-05f},
    {0.88865632f, 10237.621f, 69106.695f, 1.4470377e-05f},
    {0.92613447f, 12827.613f, 86423.094f, 1.1570981e-05f},
    {0.96320587f, 16031.44f, 107858.57f, 9.2714008e-06f},
};
} // namespace

float NormToFrequency(float x)
{
    // A breakpoint belongs to the segment below it.
    int segment = kSegments - 1;
    while (segment > 0 && !(x > kCutoffSegments[segment].norm))
        --segment;
    const CutoffSegment& s = kCutoffSegments[segment];
    return s.freqHz + (x - s.norm) * s.hzPerUnit;
}

float FrequencyToNorm(float freqHz)
{
    int segment = 0;
    while (segment < kSegments - 1 && freqHz > kCutoffSegments[segment + 1].freqHz)
        ++segment;
    const CutoffSegment& s = kCutoffSegments[segment];
    return s.norm + (freqHz - s.freqHz) * s.unitsPerHz;
}
