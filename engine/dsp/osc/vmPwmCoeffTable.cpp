#include "engine/dsp/osc/vmPwmCoeffTable.h"

#include "engine/core/events/CSampleRateInfo.h"

#include <algorithm>

namespace
{
vmPwmCoeffRow MakeRow(double duty, double rateHz, double maxFreqHz)
{
    const double rest = 1.0 - duty;
    return {static_cast<float>(1.0 / (duty * rateHz)),
            static_cast<float>(1.0 / (rest * rateHz)),
            static_cast<float>(rest / duty),
            static_cast<float>(duty / rest),
            static_cast<float>(maxFreqHz),
            static_cast<float>(duty)};
}
} // namespace

vmPwmCoeffTable::vmPwmCoeffTable(CSampleRateInfo& rateInfo, int dutySteps, int freqRows)
    : vmSampleRateFollower(rateInfo), m_lastDutyIndex(std::max(2, dutySteps | 1) - 1),
      m_dutyRows(m_lastDutyIndex + 1), m_freqRows(std::max(1, freqRows) + 1)
{
    Fill(rateInfo.GetSampleRate());
}

void vmPwmCoeffTable::OnSampleRateChanged(const CSampleRateInfo& rateInfo)
{
    Fill(rateInfo.GetSampleRate());
}

void vmPwmCoeffTable::Fill(float rateHz)
{
    const double rate = rateHz;
    const int last = m_lastDutyIndex;
    for (int j = 1; j < last; ++j)
    {
        const double duty = static_cast<double>(j) / last;
        m_dutyRows[j] = MakeRow(duty, rate, std::min(duty, 1.0 - duty) * rate * 0.5);
    }
    // Duties 0 and 1 have no slope on one side; they play the nearest step instead.
    m_dutyRows[0] = m_dutyRows[1];
    m_dutyRows[last] = m_dutyRows[last - 1];

    m_defaultRow = MakeRow(0.5, rate, 0.5 * rate);

    const int lastFreq = static_cast<int>(m_freqRows.size()) - 1;
    for (int j = 1; j <= lastFreq; ++j)
    {
        // The short segment lasts exactly 2 samples at j Hz. Below the lowest supported rate (4 x the last
        // row) the long one would become the shorter; the symmetric shape keeps the slopes finite there.
        const double duty = std::max(1.0 - 2.0 * j / rate, 0.5);
        m_freqRows[j] = MakeRow(duty, rate, j);
    }
    m_freqRows[0] = m_freqRows[1]; // not reached by Row at supported rates
}

const vmPwmCoeffRow& vmPwmCoeffTable::Row(float freqHz, float duty) const
{
    // Written so that an undefined duty lands on row 0.
    const float clampedDuty = duty > 0.0f ? std::min(duty, 1.0f) : 0.0f;
    const vmPwmCoeffRow& dutyRow = m_dutyRows[static_cast<int>(m_lastDutyIndex * clampedDuty)];
    if (freqHz <= dutyRow.maxFreqHz)
        return dutyRow;
    const int lastFreq = static_cast<int>(m_freqRows.size()) - 1;
    if (freqHz < lastFreq)
        return m_freqRows[static_cast<int>(freqHz)];
    return m_defaultRow;
}
