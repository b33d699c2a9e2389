#pragma once
// Measurements for the phaser tests: the short-time level of a signal and the lag after which it repeats.

#include "support/AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace phasertest
{
// RMS of each run of `window` samples.
inline std::vector<double> Envelope(const std::vector<float>& x, int window)
{
    std::vector<double> envelope;
    for (std::size_t start = 0; start + window <= x.size(); start += window)
        envelope.push_back(audiotest::Rms(audiotest::Slice(x, start, start + window)));
    return envelope;
}

// The lag (in envelope frames) within [minLag, maxLag] after which the envelope repeats best: the smallest
// mean difference over the first `span` frames. The envelope must hold maxLag + span frames.
inline int RepeatLag(const std::vector<double>& envelope, int minLag, int maxLag, int span)
{
    int bestLag = minLag;
    double best = 1e300;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double difference = 0.0;
        for (int i = 0; i < span; ++i)
            difference += std::fabs(envelope[i] - envelope[i + lag]);
        if (difference < best)
        {
            best = difference;
            bestLag = lag;
        }
    }
    return bestLag;
}

// The largest level difference in dB between two envelopes, frame by frame.
inline double WorstDifferenceDb(const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::fabs(audiotest::ToDb(a[i] / b[i])));
    return worst;
}
} // namespace phasertest
