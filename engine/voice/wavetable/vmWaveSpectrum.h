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

    int GetWaveSize() const { return m_waveSize; }
    int GetTableSize() const { return m_tableSize; }
    // The highest harmonic a cycle of waveSize points holds.
    int GetMaxHarmonic() const { return m_waveSize / 2; }

    // Takes the harmonics of a cycle of waveSize points.
    void Analyse(const float* points);

    // tableSize points of the analysed cycle with its mean and harmonics 1..maxHarmonic, delayed by
    // phaseOffset periods: out[j] = cycle(j / tableSize - phaseOffset), where point n of the analysed cycle
    // sits at n / waveSize.
    void Synthesise(float* out, int maxHarmonic, double phaseOffset);

    // The analysed harmonic h (0..waveSize / 2) as amplitude and phase of its cosine: cycle(t) = sum over h
    // of |c| cos(2 pi h t + arg c).
    std::complex<double> GetHarmonic(int h) const;

private:
    // In-place radix-2 transform of n points (a power of two up to tableSize); inverse without scaling.
    void Transform(std::complex<double>* data, int n, bool inverse) const;

    int m_waveSize;
    int m_tableSize;
    // exp(-2 pi i k / tableSize) for k < tableSize / 2; smaller transforms step through it.
    std::vector<std::complex<double>> m_twiddles;
    std::vector<std::complex<double>> m_harmonics;
    std::vector<std::complex<double>> m_work;
};
