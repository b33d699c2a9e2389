/*
 * Steps a value between 0 and 1 with separate up and down slopes, carrying the part of a step that
 * passes an end over into the other direction. SetFrequency prepares the slopes and turn ratios
 * that Advance uses, while RenderFM works out its own even slope for each sample. Value and
 * direction are shared, so a new frequency or a switch of renderer continues from the same point.
 */
#include "engine/voice/osc/vmOscTriangle.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/dsp/osc/vmPwmCoeffTable.h"

#include <algorithm>
#include <cmath>

vmOscTriangle::vmOscTriangle(const CSampleRateInfo& rateInfo, const vmPwmCoeffTable& pwmTable)
    : m_rateInfo(rateInfo), m_pwmTable(pwmTable)
{
    SetFrequency(std::min(440.0f, m_rateInfo.GetHalfRate()), 0.5f);
}

void vmOscTriangle::SetFrequency(float freqHz, float duty)
{
    // A frequency at or below zero (or not a number) stands still instead of running backwards.
    const float halfRate = m_rateInfo.GetHalfRate();
    freqHz = freqHz > 0.0f ? std::min(freqHz, halfRate) : 0.0f;
    m_freqHz = freqHz;
    // The requested duty is kept for the next rate change, apart from m_dutyUsed, which the table
    // row decides.
    m_duty = duty;
    const vmPwmCoeffRow& row = m_pwmTable.Row(freqHz, duty);
    const double range = kMax - kMin;
    m_riseIncrement = range * freqHz * row.riseFactor;
    m_fallIncrement = range * freqHz * row.fallFactor;
    m_topRatio = row.riseOverFall;
    m_bottomRatio = row.fallOverRise;
    m_dutyUsed = row.duty;
}

void vmOscTriangle::OnRateChanged()
{
    SetFrequency(m_freqHz, m_duty);
}

float vmOscTriangle::Advance(double samples)
{
    if (m_rising)
    {
        m_y += m_riseIncrement * samples;
        if (m_y > kMax)
        {
            m_y = kMax - (m_y - kMax) * m_topRatio;
            m_rising = false;
        }
    }
    else
    {
        m_y -= m_fallIncrement * samples;
        if (m_y < kMin)
        {
            m_y = kMin + (kMin - m_y) * m_bottomRatio;
            m_rising = true;
        }
    }
    // An overshoot longer than the other slope (a duty row's limit) must not carry the value away.
    m_y = std::clamp(m_y, kMin, kMax);
    return static_cast<float>(m_y);
}

void vmOscTriangle::Render(float* out, int frames)
{
    for (int i = 0; i < frames; ++i)
        out[i] = Advance(1.0);
}

void vmOscTriangle::RenderFM(float* out, int frames, const float* source, float depth)
{
    const double range = kMax - kMin;
    // At equal slopes a period covers the range twice: 480 Hz at 48000 gives 0.02 a sample, and
    // depth 0.5 with source 1 raises it to 0.03.
    const double baseStep = 2.0 * m_freqHz / m_rateInfo.GetSampleRate();
    for (int i = 0; i < frames; ++i)
    {
        const double h = baseStep * (1.0 + depth * std::clamp(source[i], -1.0f, 1.0f));
        // Not `h <= 0`: a NaN source must stand still too.
        const double increment = !(h > 0.0) ? 0.0 : (h > 1.0 ? range : range * h);
        if (m_rising)
        {
            m_y += increment;
            if (m_y > kMax)
            {
                m_y = 2.0 * kMax - m_y;
                m_rising = false;
            }
        }
        else
        {
            m_y -= increment;
            if (m_y < kMin)
            {
                m_y = 2.0 * kMin - m_y;
                m_rising = true;
            }
        }
        m_y = std::clamp(m_y, kMin, kMax);
        out[i] = static_cast<float>(m_y);
    }
}

void vmOscTriangle::Restart()
{
    m_y = kMin;
    m_rising = true;
}

double vmOscTriangle::GetPosition() const
{
    const double range = kMax - kMin;
    const double d = m_dutyUsed;
    // With duty 0.25, half height is position 0.125 when rising and 0.25 + 0.5 * 0.75 = 0.625 when
    // falling.
    const double position = m_rising ? (m_y - kMin) / range * d : d + (kMax - m_y) / range * (1.0 - d);
    return position >= 1.0 ? 0.0 : std::max(0.0, position);
}

void vmOscTriangle::SetPosition(double advance, double p)
{
    const double range = kMax - kMin;
    const double middle = (kMin + kMax) * 0.5;
    // p = 0 is the middle rising, 0.25 the maximum, 0.5 the middle falling and 0.75 the minimum,
    // where Restart begins.
    if (p <= 0.25)
        SetState(middle + 2.0 * p * range, true);
    else if (p <= 0.75)
        SetState(kMax - 2.0 * (p - 0.25) * range, false);
    else
        SetState(kMin + 2.0 * (p - 0.75) * range, true);
    m_y = std::clamp(m_y, kMin, kMax);
    // Uses the current slopes, so SetFrequency has to come first.
    Advance(advance);
}
