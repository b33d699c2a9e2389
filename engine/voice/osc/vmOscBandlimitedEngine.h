#pragma once

#include <vector>

class CSampleRateInfo;
class vmBandlimitedImpulseTableMgr;
struct vmOscModulationHub;

// What the band-limited saw and square share: the inputs they follow (the tick's length, the band-limited
// impulses, the oscillator's modulation hub), the hub's change counter they saw last, a restart asked for,
// hard sync's state and the pre-roll tick that a restart renders, so that the first impulses' tails are under
// way when the note starts.
//
// Owned by COscillator as part of the saw and the square; audio thread only.
class vmOscBandlimitedEngine
{
public:
    void RequestReset() { m_reset = true; }

protected:
    vmOscBandlimitedEngine(const CSampleRateInfo& rateInfo, const vmBandlimitedImpulseTableMgr& impulses,
                           const vmOscModulationHub& hub);
    ~vmOscBandlimitedEngine() = default;

    // Takes the current tick's length and grows the pre-roll tick to hold it.
    void ResizePreRoll();

    const CSampleRateInfo& m_rateInfo;
    const vmBandlimitedImpulseTableMgr& m_impulses;
    const vmOscModulationHub& m_hub;
    int m_lastSeen = -1;
    bool m_reset = true;
    bool m_sync = false;
    bool m_standing = false;
    float m_nextMaster = 0.0f;
    int m_samplesPerTick = 0;
    std::vector<float> m_preRoll;
};
