#pragma once

#include "engine/dsp/vmSampleRateFollower.h"

#include <vector>

// One trapezoid phase of the square phase-distortion engine. At f Hz the phase climbs by slopeFactor x f
// per sample from 0 to the phase top, falls back likewise, and holds for holdSamplesFactor / f samples per
// period in total.
struct vmSquarePhaseDistortionCoeffRow
{
    float slopeFactor;
    float inverseSlopeFactor;
    float holdSamplesFactor;
    float maxFreqHz; // above this the ramps would become too short for the amount
    float holdFraction;
};

// Slopes and hold lengths of the trapezoid phase for every amount step, and per whole frequency the row whose
// ramps still fit. A service of the environment shared by every oscillator; rebuilt in place when the sample
// rate changes (between blocks), read by the audio thread.
class vmSquarePhaseDistortionCoeffTable : public vmSampleRateFollower
{
public:
    // amountSteps rows for amounts 0..1, freqRows rows for 1..freqRows Hz, phaseSize: the phase runs 0 up
    // to phaseSize - 1 (the phase top), which is also the highest frequency served by a frequency row.
    vmSquarePhaseDistortionCoeffTable(CSampleRateInfo& rateInfo, int amountSteps, int freqRows,
                                      int phaseSize);

    // The row for amount 0..1 (clamped) at freqHz: the amount's own row up to its highest frequency, else the
    // frequency row of the whole frequency up to the phase top, else the default row without a hold.
    const vmSquarePhaseDistortionCoeffRow& Row(float freqHz, float amount) const;

    const vmSquarePhaseDistortionCoeffRow& AmountRow(int index) const { return m_amountRows[index]; }
    const vmSquarePhaseDistortionCoeffRow& FreqRow(int index) const { return m_freqRows[index]; }
    const vmSquarePhaseDistortionCoeffRow& DefaultRow() const { return m_defaultRow; }
    int GetPhaseTop() const { return m_phaseTop; }

protected:
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    void Fill(float rateHz);
    vmSquarePhaseDistortionCoeffRow MakeRow(double holdFraction, double rateHz) const;

    int m_lastAmountIndex;
    int m_lastFreqIndex;
    int m_phaseTop;
    std::vector<vmSquarePhaseDistortionCoeffRow> m_amountRows;
    std::vector<vmSquarePhaseDistortionCoeffRow> m_freqRows;
    vmSquarePhaseDistortionCoeffRow m_defaultRow{};
};
