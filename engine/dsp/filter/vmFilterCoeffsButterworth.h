#pragma once

#include "engine/dsp/vmSampleRateFollower.h"

#include <emmintrin.h>
#include <vector>

class CSampleRateInfo;

// One biquad section: y = c0 (x + x2) + c1 x1 + c2 y1 + c3 y2 (c0 = b0 = b2, c1 = b1, c2 = -a1, c3 = -a2).
struct alignas(16) vmBiquadCoeffs
{
    float c0;
    float c1;
    float c2;
    float c3;
};

// The two sections of a fourth-order Butterworth filter, the lightly damped one first.
struct vmBiquadCoeffPair
{
    vmBiquadCoeffs first;
    vmBiquadCoeffs second;
};

// Butterworth biquad coefficients of the filters for 8000 cutoffs along the cutoff curve (entry i at
// NormToFrequency(i / 7999), 16 Hz to 20 kHz): low and high pass of second order (12 dB) and of fourth
// order (24 dB), so that the filter channels never compute a coefficient while they render.
//
// One set per instance, shared by every filter channel; read by the audio thread. The arrays are allocated
// once at construction and refilled in place when the sample rate changes, which the sample-rate record
// announces on the audio thread between blocks: a rate change allocates nothing.
class vmFilterCoeffsButterworth : public vmSampleRateFollower
{
public:
    static constexpr int kEntries = 8000;
    // Damping of the second-order section and of the two sections of the fourth-order filter
    // (sqrt 2, 2 sin(pi/8) and 2 cos(pi/8)).
    static constexpr float kDamping2 = 1.4142135f;
    static constexpr float kDamping4First = 0.76536685f;
    static constexpr float kDamping4Second = 1.847759f;
    // Normalised frequencies are held inside this range: below, every entry shares the lowest corner;
    // above, the bilinear transform would fold over Nyquist.
    static constexpr float kMinNormFreq = 0.001f;
    static constexpr float kMaxNormFreq = 0.498f;

    explicit vmFilterCoeffsButterworth(CSampleRateInfo& rateInfo);

    // The entry for a normalised cutoff: trunc(cutoff x 7998), held inside 0..7999.
    static int IndexOf(float cutoff)
    {
        const float scaled = cutoff * 7998.0f;
        // Also catches a NaN cutoff (every comparison fails), which must not index the table.
        if (!(scaled > 0.0f))
            return 0;
        return scaled < static_cast<float>(kEntries - 1) ? static_cast<int>(scaled) : kEntries - 1;
    }

    // IndexOf in each of four lanes, with the same result for every cutoff (NaN included).
    static __m128i IndexOfLanes(__m128 cutoff)
    {
        const __m128 scaled = _mm_mul_ps(cutoff, _mm_set1_ps(7998.0f));
        const __m128 positive = _mm_cmpgt_ps(scaled, _mm_setzero_ps());
        // The minimum takes the last entry for scaled at or above it; lanes not above zero (or NaN) give 0.
        const __m128 held = _mm_min_ps(scaled, _mm_set1_ps(static_cast<float>(kEntries - 1)));
        return _mm_and_si128(_mm_cvttps_epi32(held), _mm_castps_si128(positive));
    }

    const vmBiquadCoeffs& LowPass2(int index) const { return m_lowPass2[index]; }
    const vmBiquadCoeffs& HighPass2(int index) const { return m_highPass2[index]; }
    const vmBiquadCoeffPair& LowPass4(int index) const { return m_lowPass4[index]; }
    const vmBiquadCoeffPair& HighPass4(int index) const { return m_highPass4[index]; }

    // The cutoff frequency of an entry in Hz (before the limits above).
    static float EntryFrequency(int index);

    static vmBiquadCoeffs LowPassSection(float cotangent, float damping);
    static vmBiquadCoeffs HighPassSection(float tangent, float damping);

protected:
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    void Fill(float rateHz);

    std::vector<vmBiquadCoeffs> m_lowPass2;
    std::vector<vmBiquadCoeffs> m_highPass2;
    std::vector<vmBiquadCoeffPair> m_lowPass4;
    std::vector<vmBiquadCoeffPair> m_highPass4;
};
