#pragma once
// What the formant tests share: where each vowel's strongest formant lies, and how to find the strongest
// band of a measured response.

#include <vector>

namespace formanttest
{
// The peak of each vowel's response (A, E, I, O, U) at 44.1 kHz, in Hz, worked out from the vowel tables
// apart from the engine. At another rate the peaks move in proportion. The nearest peaks of two vowels (E
// and U) lie 9 % apart, so a measurement within 1.5 % names the vowel.
constexpr double kStrongestFormantHz[5] = {795.9, 347.4, 265.0, 445.0, 318.6};

// The middle of the strongest band of a response between loHz and hiHz: half way between the frequencies
// where it falls 3 dB below its highest bin, interpolated between bins. Steadier than the top bin itself,
// which a broad peak leaves to the noise of the estimate; for these filters it lies within 0.6 % of the
// peak.
inline double StrongestBandHz(const std::vector<double>& responseDb, int fftSize, double rateHz,
                              double loHz = 100.0, double hiHz = 6000.0)
{
    const double binHz = rateHz / fftSize;
    const int first = static_cast<int>(loHz / binHz) + 1;
    const int last = static_cast<int>(hiHz / binHz) - 1;
    int best = first;
    for (int bin = first; bin <= last; ++bin)
    {
        if (responseDb[bin] > responseDb[best])
            best = bin;
    }
    const double edgeDb = responseDb[best] - 3.0;
    // The fractional bin where the response crosses edgeDb walking from the top bin in direction step.
    const auto edge = [&](int step)
    {
        int bin = best;
        while (bin + step > 0 && bin + step < static_cast<int>(responseDb.size()) - 1 &&
               responseDb[bin + step] > edgeDb)
            bin += step;
        const double inside = responseDb[bin];
        const double outside = responseDb[bin + step];
        return bin + step * (inside - edgeDb) / (inside - outside);
    };
    return 0.5 * (edge(-1) + edge(1)) * binHz;
}
} // namespace formanttest
