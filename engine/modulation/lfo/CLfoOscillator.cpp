#include "engine/modulation/lfo/CLfoOscillator.h"

#include "engine/dsp/osc/vmOscShapers.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/lfo/vmLfoShapes.h"

#include <algorithm>
#include <cmath>

namespace
{
// The shorter slope of the triangle lasts at least this fraction of a period, and at least two steps, so a
// turn never overshoots past the other peak.
constexpr double kMinSegment = 1.0 / 4000.0;
constexpr double kMinSegmentSteps = 2.0;
} // namespace

CLfoOscillator::CLfoOscillator(CNoise* pNoise, int noiseIndex) : m_pNoise(pNoise)
{
    if (m_pNoise != nullptr)
        m_reader = m_pNoise->GetReader(noiseIndex);
    ApplyRequest();
}

void CLfoOscillator::SetStepRate(float stepsPerSecond)
{
    m_stepRate = stepsPerSecond > 0.0f ? stepsPerSecond : 1.0f;
    UpdateIncrements();
}

void CLfoOscillator::SetFrequency(float freqHz)
{
    m_freqHz = freqHz > 0.0f ? freqHz : 0.0f; // also for NaN
    UpdateIncrements();
}

void CLfoOscillator::SetPulseWidth(float pulseWidth)
{
    m_pulseWidth = pulseWidth > -1.0f ? std::min(pulseWidth, 1.0f) : -1.0f;
    UpdateIncrements();
}

void CLfoOscillator::UpdateIncrements()
{
    const double stepRate = m_stepRate;
    const double freqHz = std::min<double>(m_freqHz, stepRate * 0.5);
    const double shortest = std::min(0.5, std::max(kMinSegment, kMinSegmentSteps * freqHz / stepRate));
    const double duty = std::min(1.0 - shortest, std::max(shortest, (m_pulseWidth + 1.0) * 0.5));
    const double range = m_max - m_min;
    m_riseIncrement = range * freqHz / (duty * stepRate);
    m_fallIncrement = range * freqHz / ((1.0 - duty) * stepRate);
    // An overshoot past a peak, measured in one slope's steps, continues on the other slope.
    m_topRatio = duty / (1.0 - duty);
    m_bottomRatio = (1.0 - duty) / duty;
    if (m_risingState == kStateCustom)
        FindBlends(freqHz, duty);
}

void CLfoOscillator::FindBlends(double freqHz, double duty)
{
    // Each half reads the levels for the frequency of a whole wave played at that half's speed.
    const float risingHz = static_cast<float>(freqHz * 0.5 / duty);
    const float fallingHz = static_cast<float>(freqHz * 0.5 / (1.0 - duty));
    m_pWave->Find(m_risingBlend, risingHz);
    m_pWave->Find(m_fallingBlend, fallingHz);
}

void CLfoOscillator::ApplyRequest()
{
    const int code = m_requestedCode.load(std::memory_order_acquire);
    const vmWaveDescSet* pWave =
        code == kCodeCustom ? m_requestedWave.load(std::memory_order_relaxed) : nullptr;
    if (code != m_code || pWave != m_pWave)
        SetWaveform(code, pWave);
}

void CLfoOscillator::SetWaveform(int code, const vmWaveDescSet* pWave)
{
    int risingState = kStateTriangle;
    double minimum = -1.0;
    double maximum = 1.0;
    switch (code)
    {
    case kCodeSine:
        risingState = kStateSine;
        minimum = 0.0;
        break;
    case kCodeArch:
        risingState = kStateArch;
        minimum = 0.0;
        break;
    case kCodeRandom:
        risingState = kStateRandom;
        break;
    case kCodeSquare:
        risingState = kStateSquare;
        break;
    case kCodeCustom:
        if (pWave != nullptr)
        {
            risingState = kStateCustom;
            minimum = 0.0;
            maximum = kCustomMax;
        }
        break;
    default:
        break;
    }
    // The wave goes on from the same point of its period in the new range.
    const double fraction = (m_y - m_min) / (m_max - m_min);
    const bool falling = !IsRising();
    m_code = code;
    m_pWave = pWave;
    m_risingBlend = vmWaveTableBlend{};
    m_fallingBlend = vmWaveTableBlend{};
    m_risingState = risingState;
    m_state = risingState + (falling ? 1 : 0);
    m_min = minimum;
    m_max = maximum;
    m_y = m_min + std::min(1.0, std::max(0.0, fraction)) * (m_max - m_min);
    UpdateIncrements();
}

float CLfoOscillator::Step()
{
    ApplyRequest();
    const double previous = m_y;
    if (IsRising())
    {
        m_y += m_riseIncrement;
        if (m_y > m_max)
        {
            m_y = std::max(m_min, m_max - (m_y - m_max) * m_topRatio);
            m_state = m_risingState + 1;
        }
    }
    else
    {
        m_y -= m_fallIncrement;
        if (m_y < m_min)
        {
            m_y = std::min(m_max, m_min + (m_min - m_y) * m_bottomRatio);
            m_state = m_risingState;
        }
    }
    return Shape(previous);
}

float CLfoOscillator::Shape(double previous)
{
    const float y = static_cast<float>(m_y);
    switch (m_risingState)
    {
    case kStateSquare:
        return IsRising() ? 1.0f : -1.0f;
    case kStateSine:
        return Tri2SineApprox(y);
    case kStateArch:
        return LfoArchShape(y);
    case kStateRandom:
        // One new value per period, where the rising triangle passes its middle.
        if (IsRising() && previous <= 0.0 && m_y > 0.0 && m_pNoise != nullptr)
            m_held = m_pNoise->Next(m_reader);
        return m_held;
    case kStateCustom:
        return IsRising() ? vmWaveDescSet::Read(m_risingBlend, y)
                          : vmWaveDescSet::Read(m_fallingBlend, kCustomTop - y);
    default:
        return y;
    }
}

float CLfoOscillator::TriggerValue(bool& falling)
{
    ApplyRequest();
    float phase = m_triggerPhase.load(std::memory_order_relaxed);
    phase = phase > 0.0f ? std::min(phase, 1.0f) : 0.0f;
    const double duty = m_pulseWidth * 0.49 + 0.5;
    const double range = m_max - m_min;
    double value = 0.0;
    if (m_code == kCodeSquare)
    {
        // The square's edges sit at the triangle's peaks: its phase starts half a period on.
        double p = phase - 0.5;
        if (p < 0.0)
            p += 1.0;
        falling = p > duty;
        value = falling ? m_max - range * (p - duty) / (1.0 - duty) : m_min + range * p / duty;
    }
    else
    {
        // Folded around the middle of the period, which the phase 0.5 names.
        const double f = std::fabs(2.0 * phase - 1.0);
        const double g = 2.0 * phase - 1.0 >= 0.0 ? 1.0 : -1.0;
        falling = f > duty;
        value = falling ? m_max + range * g * (f - duty) * (-1.0 / (1.0 - duty)) * 0.5
                        : (m_min + m_max + range * g * f / duty) * 0.5;
    }
    // The early phases come out one range above the wave: they belong below its middle.
    if (value > m_max)
        value -= range;
    else if (value < m_min)
        value += range;
    return static_cast<float>(std::min(m_max, std::max(m_min, value)));
}

void CLfoOscillator::Restart()
{
    bool falling = false;
    m_y = TriggerValue(falling);
    m_state = m_risingState + (falling ? 1 : 0);
}
