/*
 * Measures audio held in sample vectors: level, pitch, spectrum, frequency response, delay,
 * loudness and true peak. One in-place FFT serves both the single-window spectrum that
 * AnalyseSpectrum reads and the averaged power spectra that ResponseDb divides. The bins from
 * ResponseDb go on to MeanDb, ResponseAt and CrossingHz, which must get the same FFT size and
 * sample rate to map bins to hertz. Loudness and true peak work in the time domain. Nothing is
 * kept between calls except TruePeak's filter table.
 */
#include "support/AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace audiotest
{

double Mean(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += v;
    return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
}

double Rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

double PeakAbs(const std::vector<float>& x)
{
    double peak = 0.0;
    for (float v : x)
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    return peak;
}

bool AllFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

double ToDb(double ratio)
{
    // The floor turns a ratio of zero into -600 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(ratio, 1e-30));
}

std::vector<float> Slice(const std::vector<float>& x, std::size_t begin, std::size_t end)
{
    // The end is clamped first and the begin against the clamped end, so a range that is reversed
    // or past the signal gives an empty vector.
    end = std::min(end, x.size());
    begin = std::min(begin, end);
    return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(begin),
                              x.begin() + static_cast<std::ptrdiff_t>(end));
}

// Times the upward crossings of the signal's mean, so a DC offset does not shift them, and divides
// the whole periods between the first and the last by the time they span.
double ZeroCrossingFrequency(const std::vector<float>& x, double rateHz)
{
    const double mean = Mean(x);
    double first = -1.0;
    double last = -1.0;
    int count = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
    {
        const double a = x[i - 1] - mean;
        const double b = x[i] - mean;
        // Strict on one side only, so a sample exactly on the mean is counted once.
        if (a < 0.0 && b >= 0.0)
        {
            // Places the crossing between the two samples by a straight line: a = -1 at sample 10
            // and b = 3 at sample 11 give 10.25.
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    // One crossing bounds no full period.
    if (count < 2)
        return 0.0;
    // 11 crossings enclose 10 periods: over 1000 samples at 48000 Hz that is 480 Hz.
    return static_cast<double>(count - 1) * rateHz / (last - first);
}

namespace
{
// Radix-2 transform in place, without scaling. The size must be a power of two, since both the
// reordering and the doubling block length rely on it.
void Fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        // Steps j as a counter whose carry runs from the top bit down, giving the bit-reversed i:
        // for n = 8 it goes 4, 2, 6, 1 and so on.
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swapping only when i is below j exchanges each pair once; without the test a second swap
        // would undo the first.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    const double pi = std::acos(-1.0);
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len)
        {
            // The rotation restarts at 1 for each block, so rounding error from the repeated
            // products cannot build up across blocks.
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}
} // namespace

// Magnitudes of the first n samples, from DC to half the rate. They are not scaled for n or the
// window, so they are meaningful as ratios within one call. A shorter signal is padded with zeros,
// and n must be a positive power of two.
std::vector<double> MagnitudeSpectrum(const std::vector<float>& x, int n)
{
    const double pi = std::acos(-1.0);
    // The mean covers only samples that exist, so the padding does not bias it.
    const double mean = Mean(Slice(x, 0, static_cast<std::size_t>(n)));
    std::vector<std::complex<double>> a(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const double p = 2.0 * pi * i / n;
        // A four-term cosine window, 0.00006 at its start, keeps a strong tone from leaking into
        // distant bins. Its main lobe reaches four bins to each side, which guardBins in
        // AnalyseSpectrum has to cover.
        const double w =
            0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        const double v = static_cast<std::size_t>(i) < x.size() ? x[static_cast<std::size_t>(i)] - mean : 0.0;
        a[static_cast<std::size_t>(i)] = w * v;
    }
    Fft(a);
    std::vector<double> magnitude(static_cast<std::size_t>(n / 2 + 1));
    for (std::size_t k = 0; k < magnitude.size(); ++k)
        magnitude[k] = std::abs(a[k]);
    return magnitude;
}

// Finds the fundamental, then sorts the other bins into those near a multiple of it and the rest.
// The strongest of the rest and the summed harmonic power are both reported relative to the
// fundamental.
SpectrumReport AnalyseSpectrum(const std::vector<float>& x, int n, double rateHz, double expectedHz,
                               int guardBins)
{
    const std::vector<double> m = MagnitudeSpectrum(x, n);
    const double binHz = rateHz / n;
    const int bins = static_cast<int>(m.size());
    // The fundamental: the strongest bin within 3 % of the expected frequency, refined by its neighbours.
    const int low = std::max(1, static_cast<int>(expectedHz * 0.97 / binHz));
    // The limits of 1 and bins - 2 leave a neighbour on each side of the peak for the refinement.
    // With n = 4096 at 48000 Hz and 1000 Hz expected, the search covers bins 82 to 88.
    const int high = std::min(bins - 2, static_cast<int>(expectedHz * 1.03 / binHz) + 1);
    int peak = low;
    for (int k = low; k <= high; ++k)
        if (m[static_cast<std::size_t>(k)] > m[static_cast<std::size_t>(peak)])
            peak = k;
    const double a = m[static_cast<std::size_t>(peak - 1)];
    const double b = m[static_cast<std::size_t>(peak)];
    const double c = m[static_cast<std::size_t>(peak + 1)];
    const double denominator = a - 2.0 * b + c;
    // Vertex of the parabola through the three bins: 2, 4, 3 give 0.5 * (2 - 3) / -3, about 0.17
    // bins towards the larger neighbour. Three equal bins leave no curvature and no offset.
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    SpectrumReport report;
    report.fundamentalHz = (peak + offset) * binHz;
    report.fundamentalLevel = b;

    double worst = 0.0;
    double harmonicPower = 0.0;
    // Starts above the guard width so that what remains around DC is not taken for a tone.
    for (int k = guardBins + 1; k < bins; ++k)
    {
        const double hz = k * binHz;
        // Number of the nearest multiple: with a fundamental of 1000 Hz, a bin at 2990 Hz belongs
        // to the third, 10 Hz away. Bins near the first multiple enter neither result.
        const double harmonic = std::round(hz / report.fundamentalHz);
        const bool nearHarmonic =
            harmonic >= 1.0 && std::fabs(hz - harmonic * report.fundamentalHz) <= guardBins * binHz;
        const double v = m[static_cast<std::size_t>(k)];
        if (!nearHarmonic)
        {
            if (v > worst)
            {
                worst = v;
                report.worstInharmonicHz = hz;
            }
        }
        else if (harmonic >= 2.0)
        {
            harmonicPower += v * v;
        }
    }
    // The harmonic's power spreads over its window lobe: sum the fundamental's lobe the same way.
    double fundamentalPower = 0.0;
    for (int k = std::max(1, peak - guardBins); k <= std::min(bins - 1, peak + guardBins); ++k)
        fundamentalPower += m[static_cast<std::size_t>(k)] * m[static_cast<std::size_t>(k)];
    // This is a ratio of magnitudes, hence ToDb with its factor of 20; the next is a ratio of
    // powers and takes 10.
    report.worstInharmonicDb = ToDb(worst / b);
    report.harmonicDistortionDb = 10.0 * std::log10(std::max(harmonicPower, 1e-300) / fundamentalPower);
    return report;
}

// Averages the power of half-overlapping windowed segments, which steadies the estimate for
// noise-like signals. A signal shorter than one segment gives an empty result. The size must be a
// power of two of at least 2, as the step is half of it.
std::vector<double> WelchPowerSpectrum(const std::vector<float>& x, int fftSize)
{
    const std::size_t size = static_cast<std::size_t>(fftSize);
    std::vector<double> power;
    if (x.size() < size)
        return power;
    const double pi = std::acos(-1.0);
    power.assign(size / 2 + 1, 0.0);
    std::vector<double> window(size);
    // Dividing by size, not size - 1, makes windows half a segment apart add up to exactly 1, so
    // samples in the overlapped part weigh the same.
    for (std::size_t i = 0; i < size; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(size));
    std::vector<std::complex<double>> buffer(size);
    int segments = 0;
    // Only full segments are used: 10 samples with a size of 4 start at 0, 2, 4 and 6.
    for (std::size_t start = 0; start + size <= x.size(); start += size / 2)
    {
        for (std::size_t i = 0; i < size; ++i)
            buffer[i] = x[start + i] * window[i];
        Fft(buffer);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(buffer[k]);
        ++segments;
    }
    for (double& p : power)
        p /= segments;
    return power;
}

double BinFrequency(int bin, int fftSize, double rateHz)
{
    return bin * rateHz / fftSize;
}

// Output power over input power per bin. Both spectra carry the same window scaling, so it
// cancels. The result is empty if either signal is shorter than one segment.
std::vector<double> ResponseDb(const std::vector<float>& input, const std::vector<float>& output, int fftSize)
{
    const std::vector<double> in = WelchPowerSpectrum(input, fftSize);
    const std::vector<double> out = WelchPowerSpectrum(output, fftSize);
    std::vector<double> response(std::min(in.size(), out.size()));
    // The floors keep the quotient and logarithm finite; a bin silent on both sides reads 0 dB.
    for (std::size_t k = 0; k < response.size(); ++k)
        response[k] = 10.0 * std::log10(std::max(out[k], 1e-300) / std::max(in[k], 1e-300));
    return response;
}

// Averages the decibel values themselves, not the powers behind them, with both band edges
// included. DC is left out, and a band that holds no bin gives 0.
double MeanDb(const std::vector<double>& responseDb, double lowHz, double highHz, int fftSize, double rateHz)
{
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = 1; k < responseDb.size(); ++k)
    {
        const double hz = BinFrequency(static_cast<int>(k), fftSize, rateHz);
        if (hz >= lowHz && hz <= highHz)
        {
            sum += responseDb[k];
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

double ResponseAt(const std::vector<double>& responseDb, double freqHz, int fftSize, double rateHz)
{
    // A fractional bin: 1000 Hz with size 4096 at 48000 Hz is 85.33, a third of the way from bin
    // 85 to 86. The frequency must not be negative, as the whole part becomes an unsigned index.
    const double position = freqHz * fftSize / rateHz;
    const std::size_t k = static_cast<std::size_t>(position);
    // From the last bin upwards there is nothing to interpolate towards, so its value is held.
    if (k + 1 >= responseDb.size())
        return responseDb.empty() ? 0.0 : responseDb.back();
    const double t = position - static_cast<double>(k);
    return responseDb[k] + (responseDb[k + 1] - responseDb[k]) * t;
}

// Walks up from fromHz to the first place where the response meets the level, rising or falling,
// and returns -1 if it never does.
double CrossingHz(const std::vector<double>& responseDb, double levelDb, double fromHz, int fftSize,
                  double rateHz)
{
    std::size_t k = std::max<std::size_t>(1, static_cast<std::size_t>(fromHz * fftSize / rateHz));
    for (; k + 1 < responseDb.size(); ++k)
    {
        const double a = responseDb[k] - levelDb;
        const double b = responseDb[k + 1] - levelDb;
        // An exact hit needs its own test: zero counts as not negative, so a following rise would
        // show no change of sign.
        if (a == 0.0)
            return BinFrequency(static_cast<int>(k), fftSize, rateHz);
        // With a = 2 and b = -1 the crossing lies two thirds of a bin above k.
        if ((a < 0.0) != (b < 0.0))
            return (static_cast<double>(k) + a / (a - b)) * rateHz / fftSize;
    }
    return -1.0;
}

// Delay of output behind input in samples, from the peak of their normalised correlation; positive
// means the output is late. The caller must keep begin at or above highLag, the output at least
// begin + length long, and the input long enough for begin + length - lowLag.
double BestLag(const std::vector<float>& input, const std::vector<float>& output, std::size_t begin,
               std::size_t length, int lowLag, int highLag)
{
    double outputEnergy = 0.0;
    for (std::size_t i = begin; i < begin + length; ++i)
        outputEnergy += static_cast<double>(output[i]) * output[i];
    std::vector<double> r;
    for (int lag = lowLag; lag <= highLag; ++lag)
    {
        double cross = 0.0;
        double inputEnergy = 0.0;
        for (std::size_t i = begin; i < begin + length; ++i)
        {
            // A negative lag wraps when cast, and the unsigned subtraction wraps back, so lag -5
            // reads input[i + 5].
            const double x = input[i - static_cast<std::size_t>(lag)];
            cross += output[i] * x;
            inputEnergy += x * x;
        }
        // The input window moves with the lag, so its energy is taken anew each time; otherwise a
        // loud passage could beat the true match.
        const double norm = std::sqrt(inputEnergy * outputEnergy);
        r.push_back(norm > 0.0 ? cross / norm : 0.0);
    }
    const std::size_t k = static_cast<std::size_t>(std::max_element(r.begin(), r.end()) - r.begin());
    double offset = 0.0;
    // A peak at either end of the range lacks a neighbour and stays a whole number of samples.
    if (k > 0 && k + 1 < r.size())
    {
        const double curvature = r[k - 1] - 2.0 * r[k] + r[k + 1];
        if (curvature < 0.0)
            offset = 0.5 * (r[k - 1] - r[k + 1]) / curvature;
    }
    return lowLag + static_cast<double>(k) + offset;
}

namespace
{
// One biquad section, direct form I, in doubles.
struct Biquad
{
    double b0, b1, b2, a1, a2;

    // Filters from silence: the history starts at zero on each call. The coefficients are taken as
    // already divided by a0.
    std::vector<double> Run(const std::vector<double>& x) const
    {
        std::vector<double> y(x.size());
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            y[i] = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older values move first; the other order would overwrite x1 and y1 before they
            // were passed on.
            x2 = x1;
            x1 = x[i];
            y2 = y1;
            y1 = y[i];
        }
        return y;
    }
};

// The two stages of the K-weighting, derived for any rate from their analogue prototypes (at 48 kHz they
// give the coefficients the broadcast standard tabulates).
std::vector<double> KWeighted(const std::vector<float>& x, double rateHz)
{
    const double pi = std::acos(-1.0);
    // Stage 1: high shelf, +4 dB above about 1.7 kHz.
    const double shelfHz = 1681.974450955533;
    const double shelfGainDb = 3.999843853973347;
    const double shelfQ = 0.7071752369554196;
    // The tangent makes up for the frequency warping of the bilinear transform, so the corner
    // lands on shelfHz at the given rate.
    double k = std::tan(pi * shelfHz / rateHz);
    const double vh = std::pow(10.0, shelfGainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / shelfQ + k * k;
    const Biquad shelf{(vh + vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0,
                       (vh - vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                       (1.0 - k / shelfQ + k * k) / a0};
    // Stage 2: high pass near 38 Hz.
    const double highPassHz = 38.13547087602444;
    const double highPassQ = 0.5003270373238773;
    k = std::tan(pi * highPassHz / rateHz);
    a0 = 1.0 + k / highPassQ + k * k;
    // The numerator sums to zero, which removes DC entirely.
    const Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / highPassQ + k * k) / a0};
    return highPass.Run(shelf.Run(std::vector<double>(x.begin(), x.end())));
}

double LoudnessOf(double meanSquare)
{
    return -0.691 + 10.0 * std::log10(meanSquare);
}
} // namespace

// Gated loudness of a stereo pair, from 400 ms blocks that start every 100 ms. Minus infinity
// means that no block passed the gate, which includes signals shorter than one block.
double IntegratedLoudness(const std::vector<float>& left, const std::vector<float>& right, double rateHz)
{
    const std::vector<double> l = KWeighted(left, rateHz);
    const std::vector<double> r = KWeighted(right, rateHz);
    const std::size_t frames = std::min(l.size(), r.size());
    const auto blockFrames = static_cast<std::size_t>(std::lround(0.4 * rateHz));
    const auto stepFrames = static_cast<std::size_t>(std::lround(0.1 * rateHz));
    // Per block the sum of both sides' mean squares (each side weighted 1).
    std::vector<double> blocks;
    for (std::size_t start = 0; start + blockFrames <= frames; start += stepFrames)
    {
        double sum = 0.0;
        for (std::size_t i = start; i < start + blockFrames; ++i)
            sum += l[i] * l[i] + r[i] * r[i];
        blocks.push_back(sum / static_cast<double>(blockFrames));
    }
    // Averages the powers of the blocks above the threshold, not their loudness values. Silent
    // blocks are dropped before the logarithm is taken.
    const auto gatedMean = [&](double thresholdLufs)
    {
        double sum = 0.0;
        int count = 0;
        for (double z : blocks)
        {
            if (z > 0.0 && LoudnessOf(z) > thresholdLufs)
            {
                sum += z;
                ++count;
            }
        }
        return count > 0 ? sum / count : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0.0)
        return -std::numeric_limits<double>::infinity();
    // The second gate follows the programme: if the blocks above -70 average -20, those at or
    // below -30 are left out, so pauses do not pull the result down.
    const double integrated = gatedMean(LoudnessOf(absolute) - 10.0);
    return integrated > 0.0 ? LoudnessOf(integrated) : -std::numeric_limits<double>::infinity();
}

namespace
{
constexpr int kOversampling = 4;
// Taps of the interpolating low pass per phase: 32 keep it flat up to 0.45 of the rate, so that a tone reads
// below its peak only by where the fourfold grid falls on its crest (at most 0.2 dB).
constexpr int kTapsPerPhase = 32;

// The interpolation filter: a sinc cut at the original rate's half, under a Blackman window, each of the
// four phases scaled to unit gain at DC.
std::vector<double> InterpolationTaps()
{
    const double pi = std::acos(-1.0);
    const int length = kOversampling * kTapsPerPhase;
    // With 128 taps the centre is 63.5, between two taps. The nearest lie an eighth of a sample
    // away, so no phase reproduces the original samples.
    const double centre = 0.5 * (length - 1);
    std::vector<double> taps(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
    {
        const double t = (i - centre) / kOversampling;
        const double sinc = std::fabs(t) < 1e-12 ? 1.0 : std::sin(pi * t) / (pi * t);
        const double w = 2.0 * pi * i / (length - 1);
        taps[static_cast<std::size_t>(i)] = sinc * (0.42 - 0.5 * std::cos(w) + 0.08 * std::cos(2.0 * w));
    }
    // Taps four apart form one phase. Without this scaling a constant signal would read slightly
    // differently at each phase.
    for (int phase = 0; phase < kOversampling; ++phase)
    {
        double sum = 0.0;
        for (int k = phase; k < length; k += kOversampling)
            sum += taps[static_cast<std::size_t>(k)];
        for (int k = phase; k < length; k += kOversampling)
            taps[static_cast<std::size_t>(k)] /= sum;
    }
    return taps;
}
} // namespace

// Highest level of the signal interpolated fourfold, never below the sample peak. A signal of
// fewer than 32 samples has no point with full tap coverage and returns its sample peak.
double TruePeak(const std::vector<float>& x)
{
    static const std::vector<double> taps = InterpolationTaps();
    double gain = 0.0;
    for (int phase = 0; phase < kOversampling; ++phase)
    {
        double sum = 0.0;
        for (int k = 0; k < kTapsPerPhase; ++k)
            sum += std::fabs(taps[static_cast<std::size_t>(k * kOversampling + phase)]);
        gain = std::max(gain, sum);
    }
    // A point between samples reads at most `gain` times the largest sample in reach of the taps: only
    // where some sample in reach is above the sample peak over that gain can it rise above the sample peak.
    const double samplePeak = PeakAbs(x);
    const auto n = static_cast<std::ptrdiff_t>(x.size());
    // Running count of loud samples: the difference of two entries tells how many lie between
    // them, so a window of 32 is checked in one comparison.
    std::vector<int> loudBefore(x.size() + 1, 0);
    for (std::ptrdiff_t i = 0; i < n; ++i)
        loudBefore[static_cast<std::size_t>(i + 1)] =
            loudBefore[static_cast<std::size_t>(i)] +
            (std::fabs(x[static_cast<std::size_t>(i)]) * gain >= samplePeak ? 1 : 0);
    // Starts from the samples themselves, since the interpolated points fall beside them.
    double peak = samplePeak;
    // The points between samples m - kTapsPerPhase + 1 and m are sums over those samples with the taps of
    // their phase. Only points with every tap on the signal are read: at a cut (a render that ends while it
    // sounds) the interpolation would ring above the signal's own peak.
    for (std::ptrdiff_t m = kTapsPerPhase - 1; m < n; ++m)
    {
        const std::ptrdiff_t first = m - kTapsPerPhase + 1;
        const std::ptrdiff_t last = m;
        if (loudBefore[static_cast<std::size_t>(last + 1)] == loudBefore[static_cast<std::size_t>(first)])
            continue;
        for (int phase = 0; phase < kOversampling; ++phase)
        {
            double sum = 0.0;
            // Newer samples take earlier taps: sample m uses tap number phase, and the oldest, 31
            // back, uses 124 + phase.
            for (std::ptrdiff_t index = first; index <= last; ++index)
                sum += taps[static_cast<std::size_t>((m - index) * kOversampling + phase)] *
                       x[static_cast<std::size_t>(index)];
            peak = std::max(peak, std::fabs(sum));
        }
    }
    return peak;
}

} // namespace audiotest
