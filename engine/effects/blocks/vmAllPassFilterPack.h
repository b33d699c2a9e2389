#pragma once
// Four all-pass delays in series, the reverb's diffuser. Per stage with gain g and delayed value b:
// stored = x + g b, y = b - x; y feeds the next stage.
//
// Owned by its effect. Setters run where a parameter changes, under the program lock; Process runs on the
// audio thread and allocates nothing; a sample-rate change (start of a block) reallocates and re-applies
// the requested times. Times in ms.

#include "engine/effects/blocks/vmDelayRings.h"

// One stage over frames samples in place, reference form; stored values with a zero exponent become 0.
void AllPassStageScalar(float* ring, int length, int& position, float gain, float* x, int frames);
// The same on quads (length and position in quads, 16-byte aligned arrays, frames a multiple of 4);
// denormals are left to flush-to-zero mode.
void AllPassStageSse(float* ring, int length, int& position, float gain, float* x, int frames);

class vmAllPassFilterPack : public vmDelayRings
{
public:
    vmAllPassFilterPack(CModuleEnv* pEnv, int maxMs);
    ~vmAllPassFilterPack() override;

    void SetDelays(const float (&ms)[4]);
    void SetGains(const float (&g)[4]);
    void Clear();

    // frames samples through the four stages; output may equal input.
    void Process(float* output, const float* input, int frames);

    int GetLengthSamples(int stage) const { return m_length[stage] * Unit(); }
    float GetGain(int stage) const { return m_gain[stage]; }

private:
    void Allocate() override;

    float* m_pRing[4] = {};
    int m_length[4] = {};
    int m_position[4] = {};
    float m_gain[4] = {};
    float m_timeMs[4];
};
