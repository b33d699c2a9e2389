/*
 * Precomputes second- and fourth-order low and high pass coefficients for a fixed grid of
 * frequencies. Fill builds the four tables at construction and again on a sample rate change,
 * because the entries' frequencies stay put while their ratio to the rate moves.
 */
#include "engine/dsp/filter/vmFilterCoeffsButterworth.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/dsp/filter/vmFilterPrewarp.h"

#include <algorithm>

vmFilterCoeffsButterworth::vmFilterCoeffsButterworth(CSampleRateInfo& rateInfo)
    : vmSampleRateFollower(rateInfo), m_lowPass2(kEntries), m_highPass2(kEntries), m_lowPass4(kEntries),
      m_highPass4(kEntries)
{
    Fill(rateInfo.GetSampleRate());
}

void vmFilterCoeffsButterworth::OnSampleRateChanged(const CSampleRateInfo& rateInfo)
{
    Fill(rateInfo.GetSampleRate());
}

float vmFilterCoeffsButterworth::EntryFrequency(int index)
{
    // 0.00012501562 = 1 / 7999: entry 0 is 16 Hz and entry 7999 is 20 kHz.
    return NormToFrequency(static_cast<float>(index) * 0.00012501562f);
}

vmBiquadCoeffs vmFilterCoeffsButterworth::LowPassSection(float cotangent, float damping)
{
    const float c = cotangent;
    const float g = 1.0f / (c * damping + c * c + 1.0f);
    // The feedback terms are stored negated, so the kernels only add. Gain at 0 Hz is one:
    // cotangent 1 and damping 1.414 give about 0.293, 0.586, 0 and -0.172, and 4 * 0.293 equals 1
    // + 0.172.
    return {g, 2.0f * g, 2.0f * (c * c - 1.0f) * g, -(c * c - c * damping + 1.0f) * g};
}

vmBiquadCoeffs vmFilterCoeffsButterworth::HighPassSection(float tangent, float damping)
{
    const float k = tangent;
    const float h = 1.0f / (k * damping + k * k + 1.0f);
    return {h, -2.0f * h, 2.0f * (1.0f - k * k) * h, -(k * k - k * damping + 1.0f) * h};
}

void vmFilterCoeffsButterworth::Fill(float rateHz)
{
    for (int i = 0; i < kEntries; ++i)
    {
        float fn = EntryFrequency(i) / rateHz;
        // At a 32 kHz rate the 20 kHz entry would be 0.625, past half the rate. Entries beyond a
        // limit repeat the coefficients at that limit.
        fn = fn < kMinNormFreq ? kMinNormFreq : std::min(fn, kMaxNormFreq);
        const float c = PrewarpCot(fn);
        const float k = PrewarpTan(fn);
        m_lowPass2[i] = LowPassSection(c, kDamping2);
        m_highPass2[i] = HighPassSection(k, kDamping2);
        // Two second-order sections with different dampings, run in series, make one fourth-order
        // filter.
        m_lowPass4[i] = {LowPassSection(c, kDamping4First), LowPassSection(c, kDamping4Second)};
        m_highPass4[i] = {HighPassSection(k, kDamping4First), HighPassSection(k, kDamping4Second)};
    }
}
