#include "engine/dsp/osc/vmSquarePhaseDistortionCoeffTable.h"

#include "engine/core/events/CSampleRateInfo.h"

#include <algorithm>

vmSquarePhaseDistortionCoeffTable::vmSquarePhaseDistortionCoeffTable(CSampleRateInfo& rateInfo,
                                                                     int amountSteps, int freqRows,
                                                                     int phaseSize)
    : vmSampleRateFollower(rateInfo), m_lastAmountIndex(std::max(1, amountSteps) - 1),
      m_lastFreqIndex(std::max(1, freqRows) - 1), m_phaseTop(std::max(2, phaseSize) - 1),
      m_amountRows(m_lastAmountIndex + 1), m_freqRows(m_lastFreqIndex + 1)
{
    Fill(rateInfo.GetSampleRate());
}

void vmSquarePhaseDistortionCoeffTable::OnSampleRateChanged(const CSampleRateInfo& rateInfo)
{
    Fill(rateInfo.GetSampleRate());
}

// Hold fraction b of the period; the ramps share the rest, c = (1 - b) R samples at 1 Hz.
vmSquarePhaseDistortionCoeffRow vmSquarePhaseDistortionCoeffTable::MakeRow(double holdFraction,
                                                                           double rateHz) const
{
    const double ramp = (1.0 - holdFraction) * rateHz;
    const double top = m_phaseTop;
    return {static_cast<float>(2.0 * top / ramp), static_cast<float>(ramp / (2.0 * top)),
            static_cast<float>(holdFraction * rateHz), static_cast<float>(ramp / 2.0),
            static_cast<float>(holdFraction)};
}

void vmSquarePhaseDistortionCoeffTable::Fill(float rateHz)
{
    const double rate = rateHz;
    const int amountSteps = m_lastAmountIndex + 1;
    for (int i = 0; i < amountSteps; ++i)
        m_amountRows[i] = MakeRow(static_cast<double>(i) / amountSteps, rate);
    for (int k = 0; k <= m_lastFreqIndex; ++k)
    {
        // Row k serves k + 1 Hz with ramps of one sample each. Below the supported rates the hold would turn
        // negative; it stays at 0 there.
        const double holdFraction = std::max(1.0 - 2.0 * (k + 1) / rate, 0.0);
        m_freqRows[k] = MakeRow(holdFraction, rate);
    }
    m_defaultRow = MakeRow(0.0, rate);
}

const vmSquarePhaseDistortionCoeffRow& vmSquarePhaseDistortionCoeffTable::Row(float freqHz,
                                                                              float amount) const
{
    // Written so that an undefined amount lands on row 0.
    const float clampedAmount = amount > 0.0f ? std::min(amount, 1.0f) : 0.0f;
    const vmSquarePhaseDistortionCoeffRow& amountRow =
        m_amountRows[static_cast<int>(m_lastAmountIndex * clampedAmount)];
    if (freqHz <= amountRow.maxFreqHz)
        return amountRow;
    if (freqHz <= m_phaseTop)
        return m_freqRows[std::min(static_cast<int>(freqHz), m_lastFreqIndex)];
    return m_defaultRow;
}
