#pragma once

#include "engine/voice/osc/vmOscBandlimitedEngine.h"

#include <vector>

// The alias-suppressed saw: a constant upward slope with a 32-tap band-limited step down at the exact
// fractional position of every period, integrated by a slightly leaky float integrator. Follows the hub's
// frequency and hard sync (a synced saw returns to its bottom at every master period by a partial step);
// pulse width and FM have no effect on it. A new frequency takes effect at the next step, its slope at the
// centre of that step's impulse.
//
// Owned by COscillator; audio thread only. OnRateChanged (between blocks) resizes for a larger tick.
class vmOscBandlimitedSaw : public vmOscBandlimitedEngine
{
public:
    vmOscBandlimitedSaw(const CSampleRateInfo& rateInfo, const vmBandlimitedImpulseTableMgr& impulses,
                        const vmOscModulationHub& hub);

    void Render(float* out);
    void OnRateChanged();

    float GetPeriod() const { return m_period; }

    // The leaky integrator's input: out[k] = (step[k] + slope) x leak, where the slope becomes schedule[k]
    // from every non-zero entry on (the entry is cleared). Returns the slope after the last sample. The
    // four-lane form does the same arithmetic and skips the schedule four entries at a time where they
    // are all zero; the scalar form is its reference.
    static float SlopeInputScalar(const float* step, float* schedule, float* out, int n, float slope);
    static float SlopeInputSse(const float* step, float* schedule, float* out, int n, float slope);
    // The same with an all-zero schedule, which it does not read: the slope stays. A null step stands for
    // an all-zero step buffer.
    static void SlopeInputConstantSse(const float* step, float* out, int n, float slope);

    // A step down into the step buffer: dst[k] -= scale x taps[k] over the impulse's taps. At high notes
    // the saw inserts a step or more per tick, so the four-lane form matters; the scalar form is its
    // reference. The taps are a 16-byte aligned table row; dst may sit anywhere.
    static void SubtractStepScalar(float* dst, const float* taps, float scale);
    static void SubtractStepSse(float* dst, const float* taps, float scale);

private:
    void Reset();
    void RenderTick(float* out);
    void Update(float position);
    void InsertStep(float position, float scale);
    void Resize();

    float m_period = 100.0f;
    float m_masterPeriod = 100.0f;
    float m_slope = 0.02f;
    float m_nextStep = 0.0f;
    float m_integrator = 0.0f;
    // Two halves of a tick each: a non-zero entry at k becomes the slope from sample k on.
    std::vector<float> m_schedule;
    int m_scheduleHalf = 0;
    // Whether a half may hold a non-zero entry; a half without one is all zero.
    bool m_halfScheduled[2] = {false, false};
    std::vector<float> m_stepBuffer;
    // Shifts of the step buffer until the last step inserted has left it; at 0 the buffer is all zero.
    int m_shiftsUntilClear = 0;
};
