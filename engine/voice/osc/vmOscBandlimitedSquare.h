#pragma once

#include "engine/voice/osc/vmOscBandlimitedEngine.h"
#include <cstdint>

#include <vector>

// The alias-suppressed square: every edge is a 32-tap band-limited impulse placed at its exact fractional
// position, integrated by an exact integer integrator (each period adds +2^30 and -2^30, so it cannot
// drift). Follows the hub's frequency, pulse width, hard sync and FM; frequency and pulse width change only
// in the middle of the high or low phase. Impulses that reach past the tick are carried into the next.
//
// Owned by COscillator; audio thread only. OnRateChanged (between blocks) resizes for a larger tick.
class vmOscBandlimitedSquare : public vmOscBandlimitedEngine
{
public:
    vmOscBandlimitedSquare(const CSampleRateInfo& rateInfo, const vmBandlimitedImpulseTableMgr& impulses,
                           const vmOscModulationHub& hub);

    // One tick; returns the dc the caller adds to centre the pulse (minus the pulse width).
    float Render(float* out);
    void OnRateChanged();

    float GetHighHalf() const { return m_highHalf; }
    float GetLowHalf() const { return m_lowHalf; }
    float GetSlaveFrequency() const { return m_slaveFreqHz; }

private:
    void Reset();
    void RenderTick(float* out);
    void Update(float position);
    void PullInEdges();
    void InsertImpulse(float position, bool rising);
    void Resize();

    float m_highHalf = 1.0f;
    float m_lowHalf = 1.0f;
    float m_masterPeriod = 2.0f;
    float m_halfPeriod = 1.0f;
    float m_slaveFreqHz = 0.0f;
    float m_nextEdge = 0.0f;
    int m_state = 3;
    // The output times 2^29; unsigned, because its sum relies on wrapping around.
    std::uint32_t m_integrator = 0;
    float m_dc = 0.0f;
    std::vector<std::uint32_t> m_impulseBuffer;
};
