/*
 * Produces a wave by sweeping one phase up and down over a sine table, either as a skewed triangle
 * or as a trapezoid that pauses at both ends. Render applies a pending reset, lets Update turn the
 * hub's frequency and shape into per-sample steps when the change counter has moved, then runs one
 * of two sample loops. Both loops share m_phase, but one keeps its direction in m_rising and the
 * other in m_squareState, so Update translates it when the mode changes.
 */
#include "engine/voice/osc/vmOscPhaseDistortion.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/dsp/osc/CConversionTableMgr.h"
#include "engine/dsp/osc/vmPwmCoeffTable.h"
#include "engine/dsp/osc/vmSquarePhaseDistortionCoeffTable.h"
#include "engine/voice/osc/vmOscModulationHub.h"

#include <algorithm>

namespace
{
// Phase at which the table reads 0: the start of a fresh wave.
constexpr double kStartPhase = 4095.5;
constexpr double kTop = vmOscPhaseDistortion::kPhaseTop;
} // namespace

vmOscPhaseDistortion::vmOscPhaseDistortion(const CSampleRateInfo& rateInfo, const vmPwmCoeffTable& pwmTable,
                                           const vmSquarePhaseDistortionCoeffTable& squareTable,
                                           const CConversionTable& sineTable, const vmOscModulationHub& hub)
    : m_rateInfo(rateInfo), m_pwmTable(pwmTable), m_squareTable(squareTable), m_pSine(sineTable.GetValues()),
      m_hub(hub)
{
}

void vmOscPhaseDistortion::OnRateChanged()
{
    m_reset = true;
    m_lastSeen = -1;
}

// Sets both direction records to rising, so either mode starts alike, and voids m_lastSeen so that
// Update follows in the same Render.
void vmOscPhaseDistortion::Reset()
{
    m_phase = kStartPhase;
    m_squareState = kRising;
    m_rising = true;
    m_holdLeft = 0.0;
    m_lastSeen = -1;
}

void vmOscPhaseDistortion::Update()
{
    m_lastSeen = m_hub.changeCounter;
    // Limited like the triangle: at most half the rate, and nothing below 0.
    const float freqHz = m_hub.freqHz > 0.0f ? std::min(m_hub.freqHz, m_rateInfo.GetHalfRate()) : 0.0f;
    // Shape 0.25 gives x = -0.5, a trapezoid of amount 0.5; shape 0.75 gives x = 0.5 and a duty of
    // 0.75 below.
    const float x = 2.0f * std::clamp(m_hub.shape, 0.0f, 1.0f) - 1.0f;
    const bool square = x < 0.0f;
    if (square)
    {
        const vmSquarePhaseDistortionCoeffRow& row = m_squareTable.Row(freqHz, -x);
        m_slope = row.slopeFactor * freqHz;
        // The hold per period, in samples, grows as the frequency falls; at 0 Hz the division is
        // skipped.
        const double hold = freqHz > 0.0f ? row.holdSamplesFactor / freqHz : 0.0;
        m_topHold = hold * 0.5;
        m_bottomHold = hold - m_topHold;
        // Only on entry from the triangle: a later change within this mode must leave a running
        // hold alone.
        if (!m_squareMode)
            m_squareState = m_rising ? kRising : kFalling;
    }
    else
    {
        const vmPwmCoeffRow& row = m_pwmTable.Row(freqHz, (x + 1.0f) * 0.5f);
        m_riseIncrement = row.riseFactor * freqHz * kTop;
        m_fallIncrement = kTop * freqHz * row.fallFactor;
        m_topRatio = row.riseOverFall;
        m_bottomRatio = row.fallOverRise;
        if (m_squareMode)
        {
            // A hold continues in the direction it leads to.
            m_rising = m_squareState == kRising || m_squareState == kBottomHold;
            if (m_squareState == kTopHold)
                m_phase = kTop;
            else if (m_squareState == kBottomHold)
                m_phase = 0.0;
        }
    }
    // Stored last, because the branches above compare the new mode with the previous one.
    m_squareMode = square;
}

float vmOscPhaseDistortion::Read() const
{
    const int index = static_cast<int>(m_phase);
    return m_pSine[std::clamp(index, 0, static_cast<int>(kTop))];
}

float vmOscPhaseDistortion::RenderSine()
{
    if (m_rising)
    {
        m_phase += m_riseIncrement;
        if (m_phase > kTop)
        {
            // With a ratio of 3, passing the top by 10 lands 30 below it, at 8161.
            m_phase = kTop - (m_phase - kTop) * m_topRatio;
            m_rising = false;
        }
    }
    else
    {
        m_phase -= m_fallIncrement;
        if (m_phase < 0.0)
        {
            m_phase = m_bottomRatio * -m_phase;
            m_rising = true;
        }
    }
    m_phase = std::clamp(m_phase, 0.0, kTop);
    return Read();
}

float vmOscPhaseDistortion::RenderSquare()
{
    switch (m_squareState)
    {
    case kRising:
        m_phase += m_slope;
        if (m_phase > kTop)
        {
            // Time spent past the top counts against the hold: at slope 100, phase 8241 has used
            // half a sample, so a hold of 3 leaves 2.5.
            const double t = m_topHold - (m_phase - kTop) / m_slope;
            if (t > 0.0)
            {
                m_phase = kTop;
                m_holdLeft = t;
                m_squareState = kTopHold;
            }
            else
            {
                // The hold ended within this sample, so t is zero or negative: t = -0.3 at slope
                // 100 gives 8161.
                m_phase = kTop + t * m_slope;
                m_squareState = kFalling;
            }
        }
        break;
    case kTopHold:
        m_holdLeft -= 1.0;
        if (m_holdLeft <= 0.0)
        {
            m_phase = kTop + m_slope * m_holdLeft;
            m_squareState = kFalling;
        }
        break;
    case kFalling:
        m_phase -= m_slope;
        if (m_phase < 0.0)
        {
            // m_phase is negative here, so adding it shortens the hold.
            const double t = m_bottomHold + m_phase / m_slope;
            if (t > 0.0)
            {
                m_phase = 0.0;
                m_holdLeft = t;
                m_squareState = kBottomHold;
            }
            else
            {
                m_phase = -t * m_slope;
                m_squareState = kRising;
            }
        }
        break;
    default:
        // The hold at the bottom: overrun by 0.5 at slope 100, it resumes the climb at 50.
        m_holdLeft -= 1.0;
        if (m_holdLeft <= 0.0)
        {
            m_phase = -m_slope * m_holdLeft;
            m_squareState = kRising;
        }
        break;
    }
    m_phase = std::clamp(m_phase, 0.0, kTop);
    return Read();
}

void vmOscPhaseDistortion::Render(float* out, int frames)
{
    if (m_reset)
    {
        m_reset = false;
        Reset();
    }
    if (m_hub.changeCounter != m_lastSeen)
        Update();
    if (m_squareMode)
    {
        for (int i = 0; i < frames; ++i)
            out[i] = RenderSquare();
    }
    else
    {
        for (int i = 0; i < frames; ++i)
            out[i] = RenderSine();
    }
}
