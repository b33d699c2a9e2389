#pragma once
// A chain of up to six first-order all-pass filters in double precision, (c - z^-1) / (1 - c z^-1) per
// stage, all with the coefficient of one corner frequency: the phaser's notches.
//
// Owned by its effect. SetCorner where the corner changes (audio thread, or under the program lock);
// Process on the audio thread; a sample-rate change recomputes the coefficient and clears the states.

#include "engine/dsp/vmSampleRateFollower.h"

class CModuleEnv;

class CFilterAllPass : public vmSampleRateFollower
{
public:
    static constexpr int kMaxStages = 6;
    static constexpr float kInitialCornerHz = 440.0f;

    // stages 1..6 (clamped).
    CFilterAllPass(CModuleEnv* pEnv, int stages);

    void SetCorner(float freqHz);
    void Reset();
    double Process(double x);

    double GetCoefficient() const { return m_coefficient; }
    int GetStageCount() const { return m_stages; }

protected:
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    int m_stages;
    double m_x1[kMaxStages] = {};
    double m_y1[kMaxStages] = {};
    double m_coefficient = 0.0;
    float m_cornerHz = kInitialCornerHz;
    double m_radiansPerHz = 0.0;
};
