#pragma once

#include <vector>

class CSampleRateInfo;
class vmBandlimitedImpulseTableMgr;
struct vmOscModulationHub;

// The alias-suppressed saw: a constant upward slope with a 32-tap band-limited step down at the exact
// fractional position of every period, integrated by a slightly leaky float integrator. Follows the hub's
// frequency and hard sync (a synced saw returns to its bottom at every master period by a partial step);
// pulse width and FM have no effect on it. A new frequency takes effect at the next step, its slope at the
// centre of that step's impulse.
//
// Owned by COscillator; audio thread only. OnRateChanged (between blocks) resizes for a larger tick.
class vmOscBandlimitedSaw
{
public:
    vmOscBandlimitedSaw(const CSampleRateInfo& rateInfo, const vmBandlimitedImpulseTableMgr& impulses,
                        const vmOscModulationHub& hub);

    void Render(float* out);
    void RequestReset() { m_reset = true; }
    void OnRateChanged();

    float GetPeriod() const { return m_period; }

private:
    void Reset();
    void RenderTick(float* out);
    void Update(float position);
    void InsertStep(float position, float scale);
    void Resize();

    const CSampleRateInfo& m_rateInfo;
    const vmBandlimitedImpulseTableMgr& m_impulses;
    const vmOscModulationHub& m_hub;
    int m_lastSeen = -1;
    bool m_reset = true;
    bool m_sync = false;
    bool m_standing = false;
    float m_period = 100.0f;
    float m_masterPeriod = 100.0f;
    float m_slope = 0.02f;
    float m_nextStep = 0.0f;
    float m_nextMaster = 0.0f;
    float m_integrator = 0.0f;
    int m_samplesPerTick = 0;
    // Two halves of a tick each: a non-zero entry at k becomes the slope from sample k on.
    std::vector<float> m_schedule;
    int m_scheduleHalf = 0;
    std::vector<float> m_stepBuffer;
    std::vector<float> m_preRoll;
};
