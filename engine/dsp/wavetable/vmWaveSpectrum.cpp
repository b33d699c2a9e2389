/*
 * Turns a drawn cycle into harmonics and harmonics back into longer, band-limited tables. Analyse
 * must run first, since SynthesisePair reads the harmonics it stored. Both use m_work as scratch
 * space and share Transform, which is why an instance can serve only one caller at a time.
 */
#include "engine/dsp/wavetable/vmWaveSpectrum.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;
} // namespace

// The work buffer has to hold the analysed cycle as well as a table, hence the larger of the two
// sizes. The vectors are sized from m_tableSize, so it must stay declared before them.
vmWaveSpectrum::vmWaveSpectrum(int waveSize, int tableSize)
    : m_waveSize(waveSize), m_tableSize(std::max(tableSize, waveSize)),
      m_twiddles(static_cast<std::size_t>(m_tableSize / 2)),
      m_harmonics(static_cast<std::size_t>(waveSize / 2 + 1)), m_work(static_cast<std::size_t>(m_tableSize))
{
    for (std::size_t k = 0; k < m_twiddles.size(); ++k)
        m_twiddles[k] = std::polar(1.0, -kTwoPi * static_cast<double>(k) / m_tableSize);
}

void vmWaveSpectrum::Analyse(const float* points)
{
    for (int n = 0; n < m_waveSize; ++n)
        m_work[static_cast<std::size_t>(n)] = points[n];
    Transform(m_work.data(), m_waveSize, false);
    // A real cycle's bins h and waveSize - h are conjugates: harmonic h is twice bin h, except the mean and
    // the Nyquist bin, which have no partner.
    const double scale = 1.0 / m_waveSize;
    // A cosine of amplitude 1 at harmonic 1 puts waveSize / 2 into bin 1, and the factor 2 /
    // waveSize brings it back to 1.
    for (std::size_t h = 0; h < m_harmonics.size(); ++h)
    {
        const bool unpaired = h == 0 || h == m_harmonics.size() - 1;
        m_harmonics[h] = m_work[h] * (unpaired ? scale : 2.0 * scale);
    }
}

void vmWaveSpectrum::SynthesisePair(float* outA, int maxHarmonicA, float* outB, int maxHarmonicB,
                                    double phaseOffset)
{
    // AddTable accumulates, and the previous transform left its results here.
    std::fill(m_work.begin(), m_work.end(), std::complex<double>());
    // Whole periods change nothing, so -0.25 becomes 0.75.
    const double turn = phaseOffset - std::floor(phaseOffset);
    AddTable(maxHarmonicA, turn, {1.0, 0.0});
    if (outB != nullptr)
        AddTable(maxHarmonicB, turn, {0.0, 1.0});
    Transform(m_work.data(), m_tableSize, true);
    for (int j = 0; j < m_tableSize; ++j)
        outA[j] = static_cast<float>(m_work[static_cast<std::size_t>(j)].real());
    if (outB != nullptr)
    {
        for (int j = 0; j < m_tableSize; ++j)
            outB[j] = static_cast<float>(m_work[static_cast<std::size_t>(j)].imag());
    }
}

void vmWaveSpectrum::AddTable(int maxHarmonic, double turn, std::complex<double> unit)
{
    const int top = std::clamp(maxHarmonic, 0, GetMaxHarmonic());
    // The mean goes in even when maxHarmonic is 0, and it has no mirror bin to share with.
    m_work[0] += unit * m_harmonics[0].real();
    for (int h = 1; h <= top; ++h)
    {
        // A delay of `turn` periods turns harmonic h by -2 pi h turn; bins h and tableSize - h each carry
        // half of it.
        const std::complex<double> c =
            0.5 * m_harmonics[static_cast<std::size_t>(h)] * std::polar(1.0, -kTwoPi * h * turn);
        m_work[static_cast<std::size_t>(h)] += unit * c;
        m_work[static_cast<std::size_t>(m_tableSize - h)] += unit * std::conj(c);
    }
}

void vmWaveSpectrum::Transform(std::complex<double>* data, int n, bool inverse) const
{
    // Puts the points in bit-reversed order, with j counting up from its top bit: for n = 8,
    // points 1 and 4 and points 3 and 6 change places. Testing i < j keeps a pair from being
    // swapped back.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (int length = 2; length <= n; length <<= 1)
    {
        const int half = length / 2;
        // The twiddles are spaced for tableSize: with 4096, length 8 gives stride 512, and k = 3
        // reads entry 1536, which is 3/8 of a turn.
        const int stride = m_tableSize / length;
        for (int start = 0; start < n; start += length)
        {
            for (int k = 0; k < half; ++k)
            {
                const std::complex<double> w = m_twiddles[static_cast<std::size_t>(k * stride)];
                const std::complex<double> v = data[start + k + half] * (inverse ? std::conj(w) : w);
                const std::complex<double> u = data[start + k];
                data[start + k] = u + v;
                data[start + k + half] = u - v;
            }
        }
    }
}
