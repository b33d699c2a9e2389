#pragma once
// What the delay line and the comb and all-pass packs share: a number of rings (one per line, lane or
// stage) in the scalar or the four-lane layout (vmBlockSupport.h), sized for the longest time at the current
// sample rate and built anew when the layout or the rate changes, and the rule by which a ring's end moves
// when its time changes.
//
// Threads as its owner's: the constructor, a layout change and a sample-rate change allocate (the last on the
// audio thread at the start of a block); a ring's end moves where a parameter changes, under the program
// lock; the owner's Process reads the rings on the audio thread.

#include "engine/core/services/vmAlignedFloats.h"
#include "engine/dsp/vmSampleRateFollower.h"

class CModuleEnv;

class vmDelayRings : public vmSampleRateFollower
{
public:
    ~vmDelayRings() override;

    // Layout of the rings; the default follows the processor. A change reallocates (not on the audio thread).
    // Units per ring at most in an instance that renders nothing (CModuleEnv::RendersAudio).
    static constexpr int kQuietUnits = 64;

    void SetFourLane(bool fourLane);
    bool IsFourLane() const { return m_fourLane; }
    int GetMaxMs() const { return m_maxMs; }

protected:
    // ringCount rings for times of up to maxMs (below 0: 0).
    vmDelayRings(CModuleEnv* pEnv, int ringCount, int maxMs);

    // Builds the rings for the current rate and layout through AllocateRings and gives them their lengths
    // again. The owner's constructor calls it once; later a layout or sample-rate change does.
    virtual void Allocate() = 0;
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

    // Samples (scalar) or quads (four-lane) per unit of length.
    int Unit() const { return m_fourLane ? 4 : 1; }
    // Units of length per ms at the current sample rate.
    float UnitsPerMs() const;
    // Every ring holds allocatedUnits + 1 units, one more than its longest length, so a length of 0 still
    // reads and writes one unit. The rings start zeroed. In an instance that renders nothing allocatedUnits
    // is at most kQuietUnits: lengths are then clamped to it as to any allocation, and every call stays
    // valid.
    void AllocateRings(int allocatedUnits);
    int GetAllocatedUnits() const { return m_allocated; }
    float* RingStart(int ring) const { return m_pRings.get() + ring * (m_allocated + 1) * Unit(); }
    // Zeroes every ring.
    void ClearRings();
    // The length of the given units, at most the allocated length. A ring that grows has the region between
    // its old and its new end zeroed first, so it never plays what was left there.
    int MoveRingEnd(float* ring, int length, float units) const;

private:
    CModuleEnv* m_pEnv;
    vmAlignedFloats m_pRings;
    int m_ringCount;
    int m_allocated = 0; // units per ring
    int m_maxMs;
    bool m_fourLane;
    bool m_rendersAudio;
};
