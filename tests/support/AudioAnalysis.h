#pragma once
// Measurements on rendered audio for the tests: RMS, levels in dB and Welch-averaged power spectra. Kept
// apart from the engine on purpose (its own FFT), so a fault in the engine's maths cannot hide itself.

#include <cstddef>
#include <vector>

namespace analysis
{
double Rms(const float* samples, std::size_t count);
double PowerToDb(double power);
double AmplitudeToDb(double amplitude);

// Power per bin (fftSize / 2 + 1 bins) of a signal, averaged over Hann-windowed segments of fftSize samples
// that overlap by half. fftSize is a power of two; a signal shorter than one segment gives an empty result.
std::vector<double> WelchPowerSpectrum(const float* samples, std::size_t count, int fftSize);

double BinFrequency(int bin, int fftSize, double sampleRate);

// The magnitude response in dB of a system that turned `input` into `output`: the ratio of their Welch
// spectra, bin by bin.
std::vector<double> ResponseDb(const std::vector<float>& input, const std::vector<float>& output,
                               int fftSize);

// Mean of a response in dB over the bins from lowHz to highHz.
double MeanDb(const std::vector<double>& responseDb, double lowHz, double highHz, int fftSize,
              double sampleRate);

// The response in dB at a frequency, interpolated between the two nearest bins.
double ResponseAt(const std::vector<double>& responseDb, double freqHz, int fftSize, double sampleRate);

// The first frequency at or above fromHz where the response crosses levelDb (falling or rising),
// interpolated between bins; a negative value when it never does below the highest bin.
double CrossingHz(const std::vector<double>& responseDb, double levelDb, double fromHz, int fftSize,
                  double sampleRate);
} // namespace analysis
