#pragma once

#include <cstdint>
#include <vector>

class CSampleRateInfo;
class vmBandlimitedImpulseTableMgr;
struct vmOscModulationHub;

// The alias-suppressed square: every edge is a 32-tap band-limited impulse placed at its exact fractional
// position, integrated by an exact integer integrator (each period adds +2^30 and -2^30, so it cannot
// drift). Follows the hub's frequency, pulse width, hard sync and FM; frequency and pulse width change only
// in the middle of the high or low phase. Impulses that reach past the tick are carried into the next.
//
// Owned by COscillator; audio thread only. OnRateChanged (between blocks) resizes for a larger tick.
class vmOscBandlimitedSquare
{
public:
    vmOscBandlimitedSquare(const CSampleRateInfo& rateInfo, const vmBandlimitedImpulseTableMgr& impulses,
                           const vmOscModulationHub& hub);

    // One tick; returns the dc the caller adds to centre the pulse (minus the pulse width).
    float Render(float* out);
    void RequestReset() { m_reset = true; }
    void OnRateChanged();

    float GetHighHalf() const { return m_highHalf; }
    float GetLowHalf() const { return m_lowHalf; }
    float GetSlaveFrequency() const { return m_slaveFreqHz; }

private:
    void Reset();
    void RenderTick(float* out);
    void Update(float position);
    void InsertImpulse(float position, bool rising);
    void Resize();

    const CSampleRateInfo& m_rateInfo;
    const vmBandlimitedImpulseTableMgr& m_impulses;
    const vmOscModulationHub& m_hub;
    int m_lastSeen = -1;
    bool m_reset = true;
    bool m_sync = false;
    bool m_standing = false;
    float m_highHalf = 1.0f;
    float m_lowHalf = 1.0f;
    float m_masterPeriod = 2.0f;
    float m_halfPeriod = 1.0f;
    float m_slaveFreqHz = 0.0f;
    float m_nextEdge = 0.0f;
    float m_nextMaster = 0.0f;
    int m_state = 3;
    // The output times 2^29; unsigned, because its sum relies on wrapping around.
    std::uint32_t m_integrator = 0;
    float m_dc = 0.0f;
    int m_samplesPerTick = 0;
    std::vector<std::uint32_t> m_impulseBuffer;
    std::vector<float> m_preRoll;
};
