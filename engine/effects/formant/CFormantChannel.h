#pragma once
// The signal path of the formant effect: a morphing formant filter per side, mixed with the dry input by
// the ramped "Dry/Wet". Once per tick it filters the slot's input block into the output block, then reads
// the modulated values of its four targets: the vowels it asks its filters for, their Glide, and the
// Dry/Wet it ramps to over the next tick.
//
// Owned by its CFormant. Process runs on the audio thread; OnValueChanged on whichever thread sets a
// parameter (it only writes target bases, which are atomic); Reset under the environment's program lock.
// Vowels and Dry/Wet are 0..1, Glide in ms.

#include "engine/core/signal/CSignalFlowComponentChannel.h"
#include "engine/core/signal/vmInterTickInterpolation.h"
#include "engine/effects/formant/CFilterFormantMorphable.h"
#include "engine/modulation/CModulationTargetMgr.h"

class CFormant;
class CModulationTarget;
class vmSampleBlock;

class CFormantChannel : public CSignalFlowComponentChannel, public CModulationTargetMgrChannel
{
public:
    // The filters hear the input at this level; the dry path keeps it whole.
    static constexpr float kInputGain = 0.7f;

    // voice -1 for the effect channel; kind: the signal-flow channel kind; pInput: the slot's input block.
    CFormantChannel(CFormant* pModule, int voice, int kind, vmSampleBlock* pInput);
    ~CFormantChannel() override;

    // The vowel (0..4) a vowel value 0..1 selects: five equal bands, 1.0 in the last.
    static int VowelIndex(float vowel);

    void OnValueChanged(int id, float value);
    void Reset();
    // The vowels and Dry/Wet in force now stand at once, without a glide or a ramp.
    void Settle();
    void Process();

    const CFilterFormantMorphable& GetLeftFilter() const { return m_left; }
    const CFilterFormantMorphable& GetRightFilter() const { return m_right; }

private:
    enum TargetIndex
    {
        kVowelL,
        kVowelR,
        kGlide,
        kDryWet,
        kTargetCount
    };

    float Value(int target);

    CFilterFormantMorphable m_left;
    CFilterFormantMorphable m_right;
    CModulationTarget* m_pTargets[kTargetCount] = {};
    vmInterTickInterpolation m_wet;
    vmSampleBlock* m_pInputBlock;
};
