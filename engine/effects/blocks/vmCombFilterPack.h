#pragma once
// Four damped comb filters processed together (vmCombKernels.h), each lane with its own length, feedback
// and damping: the reverb's tail. Lanes are at most the maximum time long.
//
// Owned by its effect. Setters run where a parameter changes, under the program lock (SetDelays moves the
// ends of the rings and zeroes what they grow into); Process runs on the audio thread and allocates
// nothing; a sample-rate change (start of a block) reallocates and re-applies the quantised times. Times in
// ms.

#include "engine/effects/blocks/vmCombKernels.h"
#include "engine/effects/blocks/vmDelayRings.h"

class vmCombFilterPack : public vmDelayRings
{
public:
    vmCombFilterPack(CModuleEnv* pEnv, int maxMs);
    ~vmCombFilterPack() override;

    // Each lane's length = min(allocated, the time's length); the stored time becomes the length in ms (the
    // quantised time), which a sample-rate change keeps.
    void SetDelays(const float (&ms)[4]);
    void SetDamping(const float (&d)[4]);
    void SetFeedback(const float (&g)[4]);
    // Zeroes the rings and damping states and puts every position at its start.
    void Clear();

    // Adds frames samples of the four lanes' outputs into acc, feeding lane i from in_i.
    void Process(float* acc, const float* in0, const float* in1, const float* in2, const float* in3,
                 int frames);

    float GetDelayMs(int lane) const { return m_timeMs[lane]; }
    int GetLengthSamples(int lane) const { return m_lanes.length[lane] * Unit(); }
    float GetFeedback(int lane) const { return m_feedback[lane]; }
    float GetDamping(int lane) const { return m_lanes.damping[lane]; }

private:
    void Allocate() override;

    vmCombLanes m_lanes{};
    float m_timeMs[4];
    float m_feedback[4];
};
