#pragma once
// Hard sync for custom waves: a master reading runs at the note's frequency and a slave reading, faster by
// the sync amount, restarts at every master period; the two are cross-faded by a raised-cosine window over
// the master's period, so the restart never cuts the wave. With sync amount 0 master and slave coincide.
//
// Owned by COscillator, which hands it the custom wave; audio thread only.

#include "engine/dsp/wavetable/vmWaveTable.h"

class CSampleRateInfo;
class vmWaveDescSet;
struct vmOscModulationHub;

class vmOscWaveDesc
{
public:
    static constexpr double kTop = 4095.0;
    static constexpr double kQuarter = 1024.0;
    // The slave starts a quarter table (less a quarter point) ahead.
    static constexpr double kSlaveStart = 1023.75;

    vmOscWaveDesc(const CSampleRateInfo& rateInfo, const vmOscModulationHub& hub);

    void SetWaveDesc(const vmWaveDescSet* pSet);
    // One tick; silence without a wave.
    void Render(float* out, int frames);
    void RequestResync() { m_resync = true; }
    void OnRateChanged();

    float GetMasterFrequency() const { return m_masterHz; }
    float GetSlaveFrequency() const { return m_slaveHz; }

private:
    void Update();

    const CSampleRateInfo& m_rateInfo;
    const vmOscModulationHub& m_hub;
    const vmWaveDescSet* m_pSet = nullptr;
    vmWaveTableBlend m_masterBlend;
    vmWaveTableBlend m_slaveBlend;
    double m_masterPhase = 0.0;
    double m_slavePhase = kSlaveStart;
    double m_masterStep = 0.0;
    double m_slaveStep = 0.0;
    float m_masterHz = 0.0f;
    float m_slaveHz = 0.0f;
    int m_lastSeen = -1;
    bool m_resync = true;
};
