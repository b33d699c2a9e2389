#pragma once
// Measurements on rendered audio for the tests: levels, pitch from zero crossings, a windowed spectrum and
// the integrated loudness and true peak that broadcast loudness meters read.
// Self-contained on purpose: it shares no code with the engine, so an engine fault cannot hide in its own
// yardstick.

#include <vector>

namespace audiotest
{

double Mean(const std::vector<float>& x);
double Rms(const std::vector<float>& x);
double PeakAbs(const std::vector<float>& x);
bool AllFinite(const std::vector<float>& x);
double ToDb(double ratio);

// Samples [begin, end) of x.
std::vector<float> Slice(const std::vector<float>& x, std::size_t begin, std::size_t end);

// Frequency in Hz from the upward zero crossings of x minus its mean, interpolated between samples; 0 when
// fewer than two crossings are found.
double ZeroCrossingFrequency(const std::vector<float>& x, double rateHz);

// Magnitude spectrum of the first n samples of x (n a power of two) under a four-term Blackman-Harris
// window; bin k is k x rate / n Hz. Sidelobes stay below -92 dB, the main lobe spans 4 bins each side.
std::vector<double> MagnitudeSpectrum(const std::vector<float>& x, int n);

struct SpectrumReport
{
    double fundamentalHz = 0.0;
    double fundamentalLevel = 0.0;
    // The strongest component that is not a harmonic (nor DC), relative to the fundamental in dB.
    double worstInharmonicDb = 0.0;
    double worstInharmonicHz = 0.0;
    // Harmonics 2 and up relative to the fundamental (total harmonic distortion), in dB.
    double harmonicDistortionDb = 0.0;
};

// Analyses a periodic signal whose fundamental is near expectedHz: harmonics are the components within
// guardBins of a multiple of the measured fundamental.
SpectrumReport AnalyseSpectrum(const std::vector<float>& x, int n, double rateHz, double expectedHz,
                               int guardBins = 8);

// Power per bin (fftSize / 2 + 1 bins) of a signal, averaged over Hann-windowed segments of fftSize samples
// that overlap by half (Welch). fftSize is a power of two; a signal shorter than one segment gives an empty
// result.
std::vector<double> WelchPowerSpectrum(const std::vector<float>& x, int fftSize);

double BinFrequency(int bin, int fftSize, double rateHz);

// The magnitude response in dB of a system that turned `input` into `output`: the ratio of their Welch
// spectra, bin by bin.
std::vector<double> ResponseDb(const std::vector<float>& input, const std::vector<float>& output,
                               int fftSize);

// Mean of a response in dB over the bins from lowHz to highHz.
double MeanDb(const std::vector<double>& responseDb, double lowHz, double highHz, int fftSize, double rateHz);

// The response in dB at a frequency, interpolated between the two nearest bins.
double ResponseAt(const std::vector<double>& responseDb, double freqHz, int fftSize, double rateHz);

// The first frequency at or above fromHz where the response crosses levelDb (falling or rising),
// interpolated between bins; negative when it never does below the highest bin.
double CrossingHz(const std::vector<double>& responseDb, double levelDb, double fromHz, int fftSize,
                  double rateHz);

// The lag in samples, lowLag..highLag, at which output[begin, begin + length) best matches input delayed by
// that lag (the peak of the normalised cross-correlation), refined between samples by a parabola through
// the peak and its neighbours. input must reach back to begin - highLag.
double BestLag(const std::vector<float>& input, const std::vector<float>& output, std::size_t begin,
               std::size_t length, int lowLag, int highLag);

// Integrated loudness of a stereo signal in LUFS, as broadcast loudness meters measure it: both sides
// K-weighted (a high shelf of about +4 dB above 1.5 kHz after a high pass near 38 Hz), mean squares over
// blocks of 400 ms every 100 ms, blocks below -70 LUFS dropped, then blocks more than 10 LU below the
// loudness of those left dropped, and the loudness of the rest. A full-scale 1 kHz sine in one channel reads
// -3.01 LUFS. Minus infinity when no block passes the gates.
double IntegratedLoudness(const std::vector<float>& left, const std::vector<float>& right, double rateHz);

// The true peak of a signal, linear: the largest magnitude of x resampled four times as densely, as a
// digital-to-analogue converter would draw it between the samples (an inter-sample peak rises up to several
// dB above the largest sample). Never below the sample peak.
double TruePeak(const std::vector<float>& x);

} // namespace audiotest
