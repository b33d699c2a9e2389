#pragma once

#include "engine/core/params/CValueListener.h"
#include "engine/core/signal/CSignalFlowComponent.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/effects/CEffect.h"
#include "engine/modulation/CFixedUnitSet.h"
#include "engine/modulation/CModulationTargetMgr.h"
#include "engine/voice/filter/CVcfIds.h"

class CBuddyConnectorMgr;
class CModulationSourceList;
class CModulationUnit;
class CParameter;
class CVcfChannelStereo;
struct CValueTableRow;

// A filter module: the two synth filters (containers 131 and 132, one stereo channel per voice, fed by the
// voice's oscillators) and the "Filter" effect of every effect slot (one channel fed by the slot's input).
// It owns the parameters, a fixed-target modulation unit for each modulatable one, the link that lets
// "Cutoff R" follow "Cutoff L", and its channels, and hands every parameter change to the channels, which
// do the signal processing. Its parameter ids and type codes come from CVcfIds.
//
// Built on the host thread while the instance is built; its voice channels are created by the voices then.
// Parameter changes arrive on the thread that sets them; Reset takes the environment's program lock; the
// channels render on the audio thread.
class CVcf : public CEffect,
             public CSignalFlowComponent,
             public CModulationTargetMgr,
             public CValueListener,
             public CVoiceChannelSource<CVoiceFilterChannel>,
             public CVcfIds
{
public:
    static constexpr int kSynthFilter1Id = 131;
    static constexpr int kSynthFilter2Id = 132;
    static constexpr int kMaxChannels = 16;
    static constexpr int kUnitCount = 6;
    // Layout row where the cutoff link's button sits.
    static constexpr int kBuddyButtonRow = 997;
    // Container index of the effect variant inside its slot.
    static constexpr int kEffectChildIndex = 3;
    static constexpr int kEffectTypeId = 4;

    // The panel layouts of the two synth filters and of the effect variant (their values are defaults).
    static const CLayoutRow kFilter1Layout[];
    static const CLayoutRow kFilter2Layout[];
    static const CLayoutRow kEffectLayout[];

    // Synth filter. pOutputChoices: the choice list of "Output" (null: "off" 0, "on" 1). pSourceList2 null:
    // both unit sources choose from list 1.
    CVcf(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout,
         const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2,
         const CValueTableRow* pOutputChoices);
    // Filter effect of a slot (container id: the slot's id x 256 + 3).
    CVcf(const CEffectSlotLink& slot, int containerId, const CLayoutRow* pLayout,
         const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2);
    ~CVcf() override;

    using CParamContainer::GetEnv;

    // A channel for a voice (-1: the effect channel); null once 16 exist. The voices call it through
    // CreateVoiceChannel.
    CVcfChannelStereo* CreateChannel(int voice, bool first);
    CVoiceFilterChannel* CreateVoiceChannel(int voice) override;

    // The routing table of the module's outputs (not owned); the current "Output" is applied at once.
    void SetOutputTargetList(const COutputTargetList* pList);

    void OnValueChanged(int id, float value) override;
    void OnValue(int /*id*/, float /*value*/) override {}
    // Editor hook: a modulated parameter's control row shows its unit's window.
    void CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind) override;

    // CEffect.
    void Reset() override;
    void SetEnabled(bool enabled) override;
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    // The effect variant's tick: its channel filters the slot's input block into the slot's output.
    void ProcessEffect() override;

    // The slot's or the signal flow's output: every channel adds into it.
    void SetOutputBlock(vmSampleBlock* pBlock) override;

    int GetFilterChannelCount() const { return m_channelCount; }
    CVcfChannelStereo* GetFilterChannel(int index) const;
    CVcfChannelStereo* GetEffectChannel() const { return m_pEffectChannel; }
    bool IsPolyphonic() const { return m_polyphonic; }
    CModulationUnit* GetUnit(int index) const { return m_units.GetUnit(index); }
    CBuddyConnectorMgr* GetBuddyConnectorMgr() const { return m_units.GetLink(); }
    CParameter* GetParameterById(int id) const { return FindParameter(id); }

protected:
    void OnActiveChanged(bool active) override;

private:
    void Init(bool createChannel, bool polyphonic, const CLayoutRow* pLayout,
              const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2,
              const CValueTableRow* pOutputChoices);
    void CreateParameters(const CValueTableRow* pOutputChoices);
    void CreateUnits(const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2);

    CParameter* m_pType = nullptr;
    CParameter* m_pOrder = nullptr;
    CParameter* m_pCutoffL = nullptr;
    CParameter* m_pCutoffR = nullptr;
    CParameter* m_pWidth = nullptr;
    CParameter* m_pInvert = nullptr;
    CParameter* m_pResonance = nullptr;
    CParameter* m_pSense = nullptr;
    CParameter* m_pSaturation = nullptr;
    CParameter* m_pOutput = nullptr;
    CFixedUnitSet m_units;
    CVcfChannelStereo* m_pChannels[kMaxChannels + 1] = {};
    int m_channelCount = 0;
    CVcfChannelStereo* m_pEffectChannel = nullptr;
    bool m_polyphonic = true;
};
