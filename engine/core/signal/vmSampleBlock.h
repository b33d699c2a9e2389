#pragma once

#include "engine/core/events/vmEventListener.h"
#include "engine/core/services/vmAlignedFloats.h"

#include <cstdlib>
#include <memory>

class CModuleEnv;

// One tick of stereo audio: a left and a right float array of samples-per-tick floats (a whole number of
// four-frame groups), 16-byte aligned so that the kernels process four samples per SSE instruction. Owned
// by the node that reads it (an input of a filter, an effect slot or the output bus, or a node's own
// block); upstream nodes add into it during the tick.
//
// Follows the sample-rate record: a new tick size resizes both arrays and clears them. The arrays are
// allocated at construction for the largest tick of the supported rates, so a change between those rates
// (made on the audio thread at the start of a block) allocates nothing; only a larger tick reallocates.
class vmSampleBlock : public vmEventListener
{
public:
    explicit vmSampleBlock(CModuleEnv* pEnv);
    ~vmSampleBlock() override;

    vmSampleBlock(const vmSampleBlock&) = delete;
    vmSampleBlock& operator=(const vmSampleBlock&) = delete;

    // Sizes both arrays for the current tick and fills them with zeros.
    void Allocate();
    // kEventSampleRateChanged with a new tick size: Allocate (the contents are lost). Returns 0.
    int OnEvent(int event, int value, void* sender) override;

    // this += other over one tick, with the SSE or the scalar kernel.
    void Add(const vmSampleBlock& other);
    void Clear();
    // True when every sample of both channels lies within -0.001..+0.001.
    bool IsSilent() const;

    float* GetLeft() { return m_pLeft.get(); }
    float* GetRight() { return m_pRight.get(); }
    const float* GetLeft() const { return m_pLeft.get(); }
    const float* GetRight() const { return m_pRight.get(); }
    int GetQuadsPerTick() const { return m_quadsPerTick; }
    int GetSamplesPerTick() const { return m_samplesPerTick; }
    bool UsesSse() const { return m_sse; }
    // For tests that compare the two kernels.
    void SetUseSse(bool sse) { m_sse = sse; }

private:
    CModuleEnv* m_pEnv;
    vmAlignedFloats m_pLeft;
    vmAlignedFloats m_pRight;
    int m_capacity = 0;
    int m_quadsPerTick = 0;
    int m_samplesPerTick = 0;
    bool m_sse = false;
};
