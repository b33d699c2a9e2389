#pragma once
// The signal path of the formant effect: a morphing formant filter per side, mixed with the dry input by
// the ramped "Dry/Wet". Once per tick it filters its input block (the slot's, or for a voice its own, which
// the voice's sources add into) into the output block, then reads the modulated values of its four targets
// for its voice: the vowels it asks its filters for, their Glide, and the Dry/Wet it ramps to over the next
// tick. A voice drives it as its filter; having no release of its own, it reports a fade-out at once.
//
// Owned by its CFormant. Process, ClearInput and the voice's calls run on the audio thread; OnValueChanged
// on whichever thread sets a parameter (it only writes target bases, which are atomic); Reset under the
// environment's program lock. Vowels and Dry/Wet are 0..1, Glide in ms.

#include "engine/core/signal/CSignalFlowComponentChannel.h"
#include "engine/core/signal/vmInterTickInterpolation.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/effects/formant/CFilterFormantMorphable.h"
#include "engine/modulation/CModulationTargetMgr.h"

class CFormant;
class CModulationTarget;
class vmSampleBlock;

class CFormantChannel : public CSignalFlowComponentChannel,
                        public CModulationTargetMgrChannel,
                        public CVoiceFilterChannel
{
public:
    // The filters hear the input at this level; the dry path keeps it whole.
    static constexpr float kInputGain = 0.7f;

    // voice -1 for the effect channel; kind: the signal-flow channel kind; pInput: the slot's input block,
    // null for a voice's channel (it then reads its own input 0).
    CFormantChannel(CFormant* pModule, int voice, int kind, vmSampleBlock* pInput);
    ~CFormantChannel() override;

    // The vowel (0..4) a vowel value 0..1 selects: five equal bands, 1.0 in the last.
    static int VowelIndex(float vowel);

    void OnValueChanged(int id, float value);
    void Reset();
    // The vowels and Dry/Wet in force now stand at once, without a glide or a ramp.
    void Settle();

    // CVoiceFilterChannel; Process is also the slot's tick of the effect channel.
    void NoteOn(int /*note*/, int /*velocity*/, bool /*firstNote*/, int /*source*/) override {}
    void SetFadeOutListener(CVcfFadeOutListener* pListener) override { m_pFadeOutListener = pListener; }
    void StartFadeOut() override;
    // A voice being reset: the formant filters forget what they rang with.
    void Silence() override { Reset(); }
    void ClearInput() override;
    void Process() override;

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
    CVcfFadeOutListener* m_pFadeOutListener = nullptr;
};
