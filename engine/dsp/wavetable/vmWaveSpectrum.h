#pragma once
// The harmonics of one drawn cycle, and band-limited cycles made from them: a cycle keeps the harmonics up to
// a limit and has nothing above it, so a table played up to its band limit holds no partial that could fold
// back below the Nyquist frequency. Interpolating a coarse table instead (few points resampled by a cubic)
// leaves images of its harmonics around multiples of its point count, and those alias at high notes.
//
// Sized once at construction for cycles of waveSize points and tables of tableSize points (both powers of
// two, tableSize >= waveSize). Used by one building thread at a time; never by the audio thread.

#include <complex>
#include <vector>

class vmWaveSpectrum
{
public:
    vmWaveSpectrum(int waveSize, int tableSize);

    // The highest harmonic a cycle of waveSize points holds.
    int GetMaxHarmonic() const { return m_waveSize / 2; }

    // Takes the harmonics of a cycle of waveSize points.
    void Analyse(const float* points);

    // Two tables of tableSize points from one transform (outB may be null): the analysed cycle with its mean
    // and harmonics 1..maxHarmonicA (1..maxHarmonicB), delayed by phaseOffset periods: out[j] = cycle(j /
    // tableSize - phaseOffset), where point n of the analysed cycle sits at n / waveSize. A real table's
    // spectrum is symmetric, so one table goes into the transform's real part and the other into its
    // imaginary part.
    void SynthesisePair(float* outA, int maxHarmonicA, float* outB, int maxHarmonicB, double phaseOffset);

private:
    // Adds the symmetric spectrum of a table with harmonics 0..maxHarmonic, times unit (1 or i).
    void AddTable(int maxHarmonic, double turn, std::complex<double> unit);
    // In-place radix-2 transform of n points (a power of two up to tableSize); inverse without scaling.
    void Transform(std::complex<double>* data, int n, bool inverse) const;

    int m_waveSize;
    int m_tableSize;
    // exp(-2 pi i k / tableSize) for k < tableSize / 2; smaller transforms step through it.
    std::vector<std::complex<double>> m_twiddles;
    // Harmonic h as its cosine's amplitude and phase: cycle(t) = sum over h of |c| cos(2 pi h t + arg c).
    std::vector<std::complex<double>> m_harmonics;
    std::vector<std::complex<double>> m_work;
};
