#pragma once

#include "engine/voice/osc/vmOscNaiveSaw.h"
#include "engine/voice/osc/vmOscTriangle.h"

class CSampleRateInfo;
class vmPwmCoeffTable;
struct vmOscModulationHub;

// The sine engine: a triangle shaped into a sine, with pulse width (an asymmetric triangle), linear FM and
// hard sync. Hard sync runs a faster slave triangle that restarts at every period of the master and
// cross-fades it against the master with a raised-cosine window, instead of cutting the wave.
//
// Owned by COscillator; audio thread only.
class vmOscSine
{
public:
    vmOscSine(const CSampleRateInfo& rateInfo, const vmPwmCoeffTable& pwmTable,
              const vmOscModulationHub& hub);

    // One tick of samples in -1..1.
    void Render(float* out, int frames);
    void RequestReset() { m_reset = true; }
    void OnRateChanged();

    float GetSlaveFrequency() const { return m_slaveFreqHz; }
    bool IsSyncing() const { return m_sync; }

private:
    void Update();

    const CSampleRateInfo& m_rateInfo;
    const vmOscModulationHub& m_hub;
    vmOscTriangle m_master;
    vmOscTriangle m_slave;
    vmOscNaiveSaw m_ramp;
    int m_lastSeen = -1;
    bool m_reset = true;
    bool m_sync = false;
    bool m_fm = false;
    float m_fmDepth = 0.0f;
    float m_masterFreqHz = 440.0f;
    float m_slaveFreqHz = 440.0f;
};
