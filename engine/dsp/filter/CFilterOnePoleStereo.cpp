/*
 * Turns a filter type and a frequency or a pair of poles into first-order section coefficients,
 * then runs both channels through them. Values pass from SetFrequency through SetCoefficients and
 * the pair setters into the two channel states, which Process hands to one kernel, SSE or scalar.
 * Coefficients start at zero, so they must be set before the first Process.
 */
#include "engine/dsp/filter/CFilterOnePoleStereo.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/services/vmCpuDetector.h"
#include "engine/core/services/vmFloatModeGuard.h"

#include <algorithm>
#include <cmath>

namespace
{
// Keeps a low pass from a parameter stable, with its corner no lower than about 140 Hz at 44.1 kHz.
constexpr float kMaxLowPassPole = 0.98f;
constexpr float kPi = 3.14159265358979f;
} // namespace

// pEnv must not be null and must outlive the filter, as SetFrequency reads the rate through it.
// Without a CPU detector the scalar path is taken.
CFilterOnePoleStereo::CFilterOnePoleStereo(CModuleEnv* pEnv)
    : m_fourLane(pEnv->GetCpuDetector() != nullptr && pEnv->GetCpuDetector()->HasSse()), m_pEnv(pEnv)
{
}

void CFilterOnePoleStereo::SetOrder(int order)
{
    m_order = std::clamp(order, 0, 3);
}

void CFilterOnePoleStereo::SetSectionPair(int firstSection, float b0, float b1, float a1)
{
    for (vmOnePoleCascadeState* state : {&m_left, &m_right})
    {
        for (int k = firstSection; k < firstSection + 2; ++k)
        {
            state->b0[k] = b0;
            state->b1[k] = b1;
            state->a1[k] = a1;
        }
    }
}

void CFilterOnePoleStereo::SetLowPassPair(int firstSection, float pole)
{
    pole = std::min(pole, kMaxLowPassPole);
    SetSectionPair(firstSection, 1.0f - pole, 0.0f, pole);
}

void CFilterOnePoleStereo::SetHighPassPair(int firstSection, float pole)
{
    // Unity gain at the half sample rate.
    const float gain = (pole + 1.0f) * 0.5f;
    SetSectionPair(firstSection, gain, -gain, pole);
}

void CFilterOnePoleStereo::SetCoefficients(float a, float b, int type)
{
    switch (type)
    {
    case kLowPass:
        SetLowPassPair(0, a);
        SetLowPassPair(2, a);
        break;
    case kHighPass:
        SetHighPassPair(0, b);
        SetHighPassPair(2, b);
        break;
    case kBandPass:
        // The order cuts sections from the end: with order 1 only the low pass pair runs, and the
        // high pass needs order 2 or 3.
        SetLowPassPair(0, a);
        SetHighPassPair(2, b);
        break;
    default:
        break;
    }
}

void CFilterOnePoleStereo::SetFrequency(float freqHz, int type)
{
    // Written as a negation because NaN fails every comparison and would slip past freqHz <= 0.
    if (!(freqHz > 0.0f))
        freqHz = 0.0f;
    const float rateHz = m_pEnv->GetSampleRateInfo().GetSampleRate();
    // At 44.1 kHz, 100 Hz gives a pole of about 0.972. Below about 71 Hz a low pass stays at the
    // 0.98 limit.
    const float pole = std::exp(-4.0f * kPi * freqHz / rateHz);
    SetCoefficients(pole, pole, type);
}

void CFilterOnePoleStereo::ProcessChannels(Kernel kernel, float* dstLeft, float* dstRight,
                                           const float* srcLeft, const float* srcRight, int frames)
{
    // A channel left out of the mask keeps its old state and resumes from it when enabled again.
    if (m_channelMask & kLeftChannel)
        kernel(m_left, m_order, dstLeft, srcLeft, frames);
    if (m_channelMask & kRightChannel)
        kernel(m_right, m_order, dstRight, srcRight, frames);
}

void CFilterOnePoleStereo::Process(float* dstLeft, float* dstRight, const float* srcLeft,
                                   const float* srcRight, int frames)
{
    if (frames <= 0)
        return;
    if (m_fourLane)
    {
        vmFloatModeGuard flushToZero;
        ProcessChannels(OnePoleCascadeSse, dstLeft, dstRight, srcLeft, srcRight, frames);
    }
    else
    {
        ProcessChannels(OnePoleCascadeScalar, dstLeft, dstRight, srcLeft, srcRight, frames);
    }
}

void CFilterOnePoleStereo::Reset()
{
    m_left.Clear();
    m_right.Clear();
}
