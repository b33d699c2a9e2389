#pragma once

#include "engine/dsp/vmSampleRateFollower.h"

#include <vector>

// One triangle shape of the PWM engine. A triangle of duty b at f Hz rises for b R / f samples and falls for
// (1 - b) R / f: the increments per sample are range x f x riseFactor and range x f x fallFactor, and the
// ratios convert an overshoot at a turning point into the other slope.
struct vmPwmCoeffRow
{
    float riseFactor;
    float fallFactor;
    float fallOverRise;
    float riseOverFall;
    float maxFreqHz; // above this the shorter segment would last less than 2 samples
    float duty;
};

// Slopes of variable-symmetry triangles for every duty step and, for frequencies where a duty's shorter
// segment would become shorter than 2 samples, rows that keep it at exactly 2 samples. A service of the
// environment shared by every oscillator; rebuilt in place when the sample rate changes (between blocks),
// read by the audio thread.
class vmPwmCoeffTable : public vmSampleRateFollower
{
public:
    // dutySteps: duty resolution (an even count gets one more row so that duty 0.5 has a row of its own).
    // freqRows: highest frequency in Hz served by a frequency row.
    vmPwmCoeffTable(CSampleRateInfo& rateInfo, int dutySteps, int freqRows);

    // The row for duty 0..1 (clamped) at freqHz: the duty's own row while its shorter segment lasts at least
    // 2 samples, else the row for the whole frequency below freqRows, else the symmetric default row.
    const vmPwmCoeffRow& Row(float freqHz, float duty) const;

    const vmPwmCoeffRow& DutyRow(int index) const { return m_dutyRows[index]; }
    const vmPwmCoeffRow& FreqRow(int freqHz) const { return m_freqRows[freqHz]; }
    const vmPwmCoeffRow& DefaultRow() const { return m_defaultRow; }
    int GetLastDutyIndex() const { return m_lastDutyIndex; }

protected:
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    void Fill(float rateHz);

    int m_lastDutyIndex;
    std::vector<vmPwmCoeffRow> m_dutyRows;
    std::vector<vmPwmCoeffRow> m_freqRows;
    vmPwmCoeffRow m_defaultRow{};
};
