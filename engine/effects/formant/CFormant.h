#pragma once
// The formant effect of an effect slot (type 5, "Formant"): a vowel filter per side. "Vowel L" and
// "Vowel R" pick one of five vowels (A, E, I, O, U) for the left and the right channel, a change of vowel
// cross-fades over "Glide", and "Dry/Wet" mixes the filtered signal with the input. The two vowels, Glide and
// Dry/Wet carry modulation units of their own, so an instrument LFO or envelope can move them, and a link
// button lets "Vowel R" follow "Vowel L". Its CFormantChannels do the signal work.
//
// Built like a filter module, it runs in one of two modes. In a slot it has a single channel, the effect
// channel, which filters the slot's input block. Polyphonic, outside a slot, it has one channel per voice
// (up to 16, made by the voices through CreateVoiceChannel while they are built), each filtering what that
// voice's sources add into its own input, with that voice's values of the modulation units.
//
// Built on the host thread while the instance is built (by its slot, or by whoever assembles the voices);
// the container manager deletes it. Parameter changes arrive on the thread that sets them and only store
// the targets' base values; Reset takes the environment's program lock; the channels render on the audio
// thread under that lock.

#include "engine/core/signal/CSignalFlowComponent.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/formant/CFilterFormantMorphable.h"
#include "engine/modulation/CFixedUnitSet.h"
#include "engine/modulation/CModulationTargetMgr.h"

#include <memory>

class CBuddyConnectorMgr;
class CFormantChannel;
class CModulationSourceList;
class CParameter;

// "%c (%1.0f%%)": the vowel's letter and the value in percent, for example "I (50%)" for 0.5.
void FormatVowel(float value, char* out);

class CFormant : public CEffect,
                 public CSignalFlowComponent,
                 public CModulationTargetMgr,
                 public CVoiceChannelSource<CVoiceFilterChannel>
{
public:
    static constexpr int kChildIndex = 4;
    static constexpr int kTypeId = 5;
    static constexpr const char* kName = "Formant";

    static constexpr int kVowelLId = 10;
    static constexpr int kVowelRId = 11;
    static constexpr int kGlideId = 20;
    static constexpr int kDryWetId = 100;
    static constexpr int kOutputId = 101;

    static constexpr float kMaxGlideMs = CFilterFormantMorphable::kMaxGlideMs;
    static constexpr int kMaxChannels = 16;
    static constexpr int kUnitCount = 4;
    // Container index of each unit (programs store the units under them), in the order of GetUnit.
    static constexpr int kUnitChildIndex[kUnitCount] = {1, 2, 10, 20};
    static constexpr int kBuddyChildIndex = 100;
    // Layout row of the link button.
    static constexpr int kBuddyButtonRow = 998;

    // The effect window's layout; its values are the defaults.
    static const CLayoutRow kLayout[];

    // The effect of a slot, with its effect channel. pSourceList2 null: both sources of every unit choose
    // from list 1.
    CFormant(const CEffectSlotLink& slot, int containerId, const CLayoutRow* pLayout,
             const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2);
    // Polyphonic, outside a slot: no channel until the voices make theirs. A via of the signal flow, on
    // while a source reaches it.
    CFormant(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout,
             const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2);
    ~CFormant() override;

    // A new channel for a voice (-1 with first set: the effect channel); null once 16 exist. Polyphonic, a
    // channel reads its own input, else the slot's input block.
    CFormantChannel* CreateChannel(int voice, bool first);
    CVoiceFilterChannel* CreateVoiceChannel(int voice) override;

    using CParamContainer::GetEnv;
    // Whether the slot runs the effect (not the units' view of the target side).
    using CEffect::IsEnabled;

    void OnValueChanged(int id, float value) override;
    // Editor hook: a modulated parameter's control row shows its unit's window.
    void CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind) override;

    // CEffect.
    void Reset() override;
    // A loaded program's vowels and Dry/Wet sound at once, not after a glide from vowel A.
    void OnSmoothingSettled() override;
    void SetEnabled(bool enabled) override;
    void ProcessEffect() override;

    // The slot's output: the channel adds into it.
    void SetOutputBlock(vmSampleBlock* pBlock) override;

    CFormantChannel* GetEffectChannel() const { return m_pEffectChannel; }
    int GetChannelCount() const { return m_channelCount; }
    // Channels in the order they were made; null for another index.
    CFormantChannel* GetChannel(int index) const;
    bool IsPolyphonic() const { return m_polyphonic; }
    // Units in the order "Vowel L", "Vowel R", "Glide", "Dry/Wet"; null for another index.
    CModulationUnit* GetUnit(int index) const { return m_units.GetUnit(index); }
    CBuddyConnectorMgr* GetBuddyConnectorMgr() const { return m_units.GetLink(); }

protected:
    void OnActiveChanged(bool active) override;

private:
    void Init(bool createChannel, bool polyphonic, const CLayoutRow* pLayout,
              const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2);
    void CreateParameters();
    void CreateUnits(const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2);

    CParameter* m_pVowelL = nullptr;
    CParameter* m_pVowelR = nullptr;
    CParameter* m_pGlide = nullptr;
    CParameter* m_pDryWet = nullptr;
    CFixedUnitSet m_units;
    // Made on the host thread before any block runs; the audio thread only walks the first m_channelCount.
    std::unique_ptr<CFormantChannel> m_channels[kMaxChannels];
    int m_channelCount = 0;
    CFormantChannel* m_pEffectChannel = nullptr;
    bool m_polyphonic = false;
};
