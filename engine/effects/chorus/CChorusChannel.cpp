/*
 * Renders one channel of the chorus by pushing each input sample, plus the line's own previous
 * output when feedback is on, into a delay line read at a gliding distance. The setters only hand
 * over targets and coefficients, which Process then uses sample by sample, so a new delay target
 * takes effect along the ramp. The last outputs are kept between ticks, because they are the
 * feedback for the next tick's first sample.
 */
#include "engine/effects/chorus/CChorusChannel.h"

#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/effects/blocks/vmBlockSupport.h"

namespace
{
// What a line hears with feedback: the input plus its own filtered output, soft-clipped so that a full
// feedback loop saturates instead of growing; tiny values are flushed so a decaying loop never turns
// denormal.
inline float WithFeedback(float x, CSimpleFilter& filter, float last, float feedback)
{
    return FlushTiny(SoftClip(x + filter.Process(last * feedback)));
}
} // namespace

CChorusChannel::CChorusChannel(CSampleRateInfo& rateInfo)
    : m_filter1(nullptr), m_filter2(nullptr), m_ramp1(rateInfo, 0.0f, kRampTicks),
      m_ramp2(rateInfo, 0.0f, kRampTicks)
{
    SetHighPass(0.0f);
}

void CChorusChannel::Reserve(int samples)
{
    for (vmDelayCubic* line : {&m_line1, &m_line2, &m_dry})
        line->Reserve(samples);
}

void CChorusChannel::Resize(int samples, int dryDelay)
{
    for (vmDelayCubic* line : {&m_line1, &m_line2, &m_dry})
        line->Init(samples);
    m_dry.SetLength(dryDelay);
}

void CChorusChannel::SetDryDelay(int samples)
{
    m_dry.SetRingLength(samples);
}

void CChorusChannel::SetHighPass(float k)
{
    // One section giving s - x: the negated high pass of the fed-back signal.
    for (CSimpleFilter* filter : {&m_filter1, &m_filter2})
        filter->SetCoefficients(k, 1.0f - k, -1.0f);
}

void CChorusChannel::SetTargets(float line1, float line2)
{
    m_ramp1.SetTarget(line1);
    m_ramp2.SetTarget(line2);
}

void CChorusChannel::JumpTo(float line1, float line2)
{
    m_ramp1.Jump(line1);
    m_ramp2.Jump(line2);
}

void CChorusChannel::Clear()
{
    for (vmDelayCubic* line : {&m_line1, &m_line2, &m_dry})
        line->Clear();
    m_filter1.Suspend();
    m_filter2.Suspend();
    // The last outputs are feedback memory too: left standing, they would put an old echo into the
    // freshly zeroed lines.
    m_last1 = 0.0f;
    m_last2 = 0.0f;
}

template <bool kFourStage> void CChorusChannel::Process(const float* in, float* out, int n, const Mix& mix)
{
    // Without feedback the filters are not run, so they hold their state until it returns.
    const bool feedback = mix.feedback > 0.0f;
    float last1 = m_last1;
    float last2 = m_last2;
    for (int i = 0; i < n; ++i)
    {
        const float x = in[i];
        const float d1 = m_ramp1.Next();
        last1 = m_line1.Push(feedback ? WithFeedback(x, m_filter1, last1, mix.feedback) : x, d1);
        float wet = last1;
        if (kFourStage)
        {
            // Only the four-stage variant advances the second ramp; otherwise it waits where it
            // last stood.
            const float d2 = m_ramp2.Next();
            last2 = m_line2.Push(feedback ? WithFeedback(x, m_filter2, last2, mix.feedback) : x, d2);
            wet = (last1 + last2) * kFourStageGain;
        }
        const float dry = m_dry.Cycle(x);
        out[i] += wet * mix.wet + dry * mix.dry;
    }
    m_last1 = last1;
    m_last2 = last2;
}

// The template body lives here, so both variants are instantiated for callers in other source
// files.
template void CChorusChannel::Process<false>(const float*, float*, int, const Mix&);
template void CChorusChannel::Process<true>(const float*, float*, int, const Mix&);
