/*
 * Render first brings the increments and table blends up to date when the hub's counter has moved,
 * then calls Step one or more times per sample. Step moves a phase up and down between kMin and
 * kMax, carrying the overshoot across each turning point, and reads one blend while rising and the
 * other while falling. Phase and direction persist from tick to tick, so the wave continues
 * seamlessly until a reset is requested.
 */
#include "engine/voice/osc/vmOscCustomWave.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/dsp/osc/vmPwmCoeffTable.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/voice/osc/vmOscModulationHub.h"

#include <algorithm>
#include <cmath>

vmOscCustomWave::vmOscCustomWave(const CSampleRateInfo& rateInfo, const vmPwmCoeffTable& pwmTable,
                                 const vmOscModulationHub& hub)
    : m_rateInfo(rateInfo), m_pwmTable(pwmTable), m_hub(hub)
{
}

void vmOscCustomWave::SetWaveDesc(const vmWaveDescSet* pSet)
{
    // The blends were filled from the previous set, so they are emptied with it; the -1 makes the
    // next Render call Update, which fills them from the new one.
    m_pSet = pSet;
    m_blendA = vmWaveTableBlend{};
    m_blendB = vmWaveTableBlend{};
    m_lastSeen = -1;
}

// Needs a wave set: Render returns before this call when there is none.
void vmOscCustomWave::Update()
{
    m_lastSeen = m_hub.changeCounter;
    const float rateHz = m_rateInfo.GetSampleRate();
    const float freqHz = std::isfinite(m_hub.freqHz) ? m_hub.freqHz : 0.0f;
    m_fm = m_hub.pFmSource != nullptr;
    m_oversampling = 1;
    if (m_fm)
    {
        // The share of a half table covered per sample, two halves making a cycle: 441 Hz at 44100
        // Hz gives 0.02, or 40.94 points. Pulse width plays no part under FM, so both directions
        // share one speed and one blend.
        m_fmStep = 2.0f * freqHz / rateHz;
        m_fmStepPerDepth = m_hub.fmDepth * m_fmStep;
        m_topRatio = m_bottomRatio = 1.0f;
        m_pSet->Find(m_blendA, freqHz);
        m_blendB = m_blendA;
        return;
    }
    if (!(freqHz > 0.0f && freqHz < kMaxFreqHz))
    {
        // With zero increments Step keeps returning the value at the phase where the ramp stopped.
        m_rise = m_fall = 0.0f;
        m_topRatio = m_bottomRatio = 1.0f;
        m_pSet->Find(m_blendA, 0.0f);
        m_blendB = m_blendA;
        return;
    }
    const float duty = std::clamp((m_hub.pulseWidth + 1.0f) * 0.5f, 0.0f, 1.0f);
    float rampHz = freqHz;
    if (duty != 0.5f)
    {
        // A warped wave has corners: stepping it faster and averaging keeps their aliases down.
        if (freqHz >= 880.0f)
            m_oversampling = 4;
        else if (freqHz >= 440.0f)
            m_oversampling = 2;
        // Step runs m_oversampling times per sample, so each call covers a fraction: 1000 Hz is
        // stepped four times at 250 Hz.
        rampHz = freqHz / static_cast<float>(m_oversampling);
    }
    const vmPwmCoeffRow& row = m_pwmTable.Row(rampHz, duty);
    m_rise = row.riseFactor * (kMax - kMin) * rampHz;
    m_fall = row.fallFactor * (kMax - kMin) * rampHz;
    m_topRatio = row.fallOverRise;
    m_bottomRatio = row.riseOverFall;
    // At duty 0 or 1 one half has no length, and the divisions below would divide by zero.
    if (duty == 0.5f || duty <= 0.0f || duty >= 1.0f)
    {
        m_pSet->Find(m_blendA, freqHz);
        m_blendB = m_blendA;
        return;
    }
    // Each half is played at the frequency of a whole wave of that half's length.
    m_pSet->Find(m_blendA, freqHz * 0.5f / duty);
    // At 200 Hz and duty 0.25 the rising half reads the levels for 400 Hz, the falling half those
    // for about 133 Hz.
    m_pSet->Find(m_blendB, freqHz * 0.5f / (1.0f - duty));
}

float vmOscCustomWave::Step()
{
    if (m_rising)
    {
        m_phase += m_rise;
        if (m_phase > kMax)
        {
            // The overshoot is rescaled to the falling speed: 13 points too far at a ratio of 0.5
            // become 6.5 points below the top.
            m_phase = std::max(kMin, kMax - (m_phase - kMax) * m_topRatio);
            m_rising = false;
        }
    }
    else
    {
        m_phase -= m_fall;
        if (m_phase < kMin)
        {
            m_phase = std::min(kMax, kMin + (kMin - m_phase) * m_bottomRatio);
            m_rising = true;
        }
    }
    // Negative FM increments may carry the ramp back past its start.
    m_phase = std::clamp(m_phase, kMin, kMax);
    // Mirroring keeps the table index moving forward while the phase falls: 2047 reads point 2048,
    // and 0 reads 4095.
    return m_rising ? vmWaveDescSet::Read(m_blendA, m_phase) : vmWaveDescSet::Read(m_blendB, kTop - m_phase);
}

void vmOscCustomWave::Render(float* out, int frames, float* pDc)
{
    *pDc = 0.0f;
    if (m_pSet == nullptr)
    {
        std::fill(out, out + frames, 0.0f);
        return;
    }
    if (m_hub.changeCounter != m_lastSeen)
        Update();
    // A reset requested while no wave is set stays pending, since the silent return above comes
    // first.
    if (m_reset)
    {
        m_reset = false;
        m_phase = kMin;
        m_rising = true;
    }
    if (m_fm && m_hub.pFmSource != nullptr)
    {
        for (int i = 0; i < frames; ++i)
        {
            const float raw = m_hub.pFmSource[i];
            // A modulator sample that is no number counts as the low end.
            const float s = raw >= -1.0f ? (raw <= 1.0f ? raw : 1.0f) : -1.0f;
            const float b = m_fmStepPerDepth * s + m_fmStep;
            // At most one whole half per sample, so the overshoot at a turn is never longer than
            // the half it enters.
            m_rise = m_fall = b > 1.0f ? kMax : b * kMax;
            out[i] = Step();
        }
    }
    else if (m_oversampling > 1)
    {
        const float scale = 1.0f / static_cast<float>(m_oversampling);
        for (int i = 0; i < frames; ++i)
        {
            float sum = 0.0f;
            for (int k = 0; k < m_oversampling; ++k)
                sum += Step();
            out[i] = sum * scale;
        }
    }
    else
    {
        for (int i = 0; i < frames; ++i)
            out[i] = Step();
    }
    if (m_blendA.pLower != nullptr)
        *pDc = m_blendA.pLower->GetDcOffset();
}
