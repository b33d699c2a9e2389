#include "engine/dsp/osc/vmBandlimitedImpulseTableMgr.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kStepPoints = 8192;
constexpr int kStepCentre = 4096;
constexpr int kHighestHarmonic = 255;
// Phase step per point of the fundamental, pi / 65537: the square wave's period is 2 x 65537 points, so the
// 8192 points cover only the neighbourhood of its rising edge.
constexpr double kStepPhasePerPoint = 4.793616817354766e-05;
// Size of the harmonic sum; the taps are normalised to unity gain afterwards.
constexpr double kStepScale = 0.6435006435006435;
constexpr double kTapScale = 0.9;

// A band-limited step: the odd harmonics 1..255 of a square wave around its rising edge.
std::vector<double> MakeBandlimitedStep()
{
    std::vector<double> step(kStepPoints, 0.0);
    for (int j = 0; j < kStepPoints; ++j)
    {
        double sum = 0.0;
        for (int h = 1; h <= kHighestHarmonic; h += 2)
            sum += (kStepScale / h) * std::sin((j - kStepCentre) * h * kStepPhasePerPoint);
        step[j] = sum;
    }
    return step;
}

// sin(pi a) / (pi a) over the 32 taps, a running from -31/33 to 31/33.
double Window(int tap)
{
    const double a = 2.0 * (tap + 1) / 33.0 - 1.0;
    return a == 0.0 ? 1.0 : std::sin(kPi * a) / (kPi * a);
}
} // namespace

vmBandlimitedImpulseTableMgr::vmBandlimitedImpulseTableMgr()
{
    constexpr int kPointsPerSample = kStepPoints / kTaps;
    const std::vector<double> step = MakeBandlimitedStep();
    for (int r = 0; r < kRows; ++r)
    {
        // Each tap is the step's rise over one sample, read 1/256 sample later for every further row.
        const int base = 2 * kPointsPerSample - 1 - r;
        double taps[kTaps];
        double sum = 0.0;
        for (int k = 0; k < kTaps; ++k)
        {
            const int upper = base + kPointsPerSample * (k - 1);
            const int lower = base + kPointsPerSample * (k - 2);
            const double lowerValue = lower >= 0 ? step[lower] : 0.0;
            taps[k] = kTapScale * (step[upper] - lowerValue) * Window(k);
            sum += taps[k];
        }
        // Spread the deviation from unity gain evenly over the taps.
        const double correction = (sum - 1.0) / kTaps;
        std::int64_t fixedSum = 0;
        for (int k = 0; k < kTaps; ++k)
        {
            taps[k] -= correction;
            m_floatRows[r][k] = static_cast<float>(taps[k] * 2.0);
            m_fixedRows[r][k] = static_cast<std::int32_t>(std::floor(taps[k] * kFixedOne + 0.5));
            fixedSum += m_fixedRows[r][k];
        }
        // Rounding leaves a few units off 2^30; the two centre taps absorb them.
        const std::int32_t difference = static_cast<std::int32_t>(kFixedOne - fixedSum);
        m_fixedRows[r][kTaps / 2 - 1] += difference / 2;
        m_fixedRows[r][kTaps / 2] += difference - difference / 2;
    }
}
