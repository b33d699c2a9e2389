#pragma once
// The plug-in object: the environment plus the synthesizer's modules and the block loop. Created by
// createEffectInstance, destroyed by the host's effClose.
//
// Threads: processReplacing on the host's audio thread (under the program lock for the whole block), every
// other host call on the host's threads as the environment describes.

#include "engine/core/params/CModulationSourceList.h"
#include "engine/core/services/vmDeferredRebuild.h"
#include "engine/core/signal/COutputTargetList.h"
#include "engine/instance/CAEEnv.h"
#include "engine/modulation/CModulationUnitList.h"
#include "engine/modulation/vmModulationChoices.h"

#include <memory>

class CEffectMgr;
class CAdsr;
class CLfo;
class CEnvelopeMgr;
class CWaveLab;
class vmMonoSequencerMgr;
class vmWaveShaperMgr;
class CGlobalParamMgr;
class CGuiHyperlinkMgr;
class CGuiWindowContainer;
class CKeyboardModSource;
class CModulationUnit;
class vmRandomModSource;
class CPolySynth;
class CVco;
class CVcf;
class CProgramParameter;
class vmOutputBus;
class CAudioRecorder;

class CPlugIn : public CAEEnv
{
public:
    CPlugIn(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor);
    ~CPlugIn() override;

    // The sizes the modulation choice lists are built for, so the arrays below always match them.
    static constexpr int kProgramParameterCount = vmModulationIds::kProgramParameterCount;
    static constexpr int kRandomSourceCount = vmModulationIds::kRandomCount;
    static constexpr int kFirstProgramParameterId = vmModulationIds::kFirstProgramParameterContainer;
    // The program parameters drive the virtual controllers 128..131.
    static constexpr int kFirstProgramController = 128;

    // The global parameters' dispatcher: applies a changed global setting to the modules.
    void OnValueChanged(int id, float value) override;
    // The program description, shown by the program window.
    CParameter* GetDescriptionParameter() const;
    CGlobalParamMgr* GetGlobalParams() const { return m_pGlobalParams; }
    CGuiHyperlinkMgr* GetHyperlinkMgr() const { return m_pHyperlinks; }
    CGuiWindowContainer* GetInfoWindowContainer() const { return m_pInfoWindow; }
    CGuiWindowContainer* GetKeyboardWindowContainer() const { return m_pKeyboardWindow; }
    CGuiWindowContainer* GetPropertiesWindowContainer() const { return m_pPropertiesWindow; }
    CGuiWindowContainer* GetProgramsWindowContainer() const { return m_pProgramsWindow; }
    CProgramParameter* GetProgramParameter(int index) const
    {
        return index >= 0 && index < kProgramParameterCount ? m_pProgramParameters[index] : nullptr;
    }

    // A program or bank from the host: the old sound fades out over a few milliseconds first (from a host
    // thread while blocks run; a cut otherwise), blocks stay silent while it applies, and the tables its
    // settings invalidate (shaper curves, custom waves) are rebuilt before the call returns, so its first
    // notes do not play the old curves until the rebuild service's next run. Host threads, as the
    // environment's program calls.
    void setProgram(vst::int32 program) override;
    bool ReadChunk(const void* data, vst::int32 byteSize, bool isPreset) override;

    // Renders one host block into the two outputs, tick by tick. Silence while a program is being applied.
    void processReplacing(float** inputs, float** outputs, vst::int32 sampleFrames) override;

    // Renders one tick into the frames held for the host. Audio thread, under the program lock.
    void RenderSubBlock();

    // Frames of the last rendered tick not yet copied to the host.
    int GetHeldFrames() const;

    CPolySynth* GetPolySynth() { return m_pPolySynth; }
    // The insert-effect slots 1..3 by index 0..2.
    static constexpr int kEffectSlotCount = 3;
    static constexpr int kFirstEffectSlotId = 151;
    CEffectMgr* GetEffectSlot(int index) const
    {
        return index >= 0 && index < kEffectSlotCount ? m_pEffectSlots[index] : nullptr;
    }
    static constexpr int kOscillatorCount = 3;
    CVco* GetOscillator(int index) const
    {
        return index >= 0 && index < kOscillatorCount ? m_pOscillators[index] : nullptr;
    }
    vmOutputBus* GetOutputBus() { return m_pOutputBus.get(); }
    // Records what the host receives into a WAV file; started and stopped on the GUI thread.
    CAudioRecorder& GetRecorder() { return *m_pRecorder; }
    // The record button: stops a recording, or starts one through the save dialog with the current program's
    // name proposed. GUI thread.
    void ToggleRecording();
    // What the record button's light shows: this instance's recorder runs, or, in a mirror, the recorder of
    // the instance the host plays (as its link last said).
    bool IsRecording() const;
    static constexpr int kFilterCount = 2;
    CVcf* GetFilter(int index) const
    {
        return index >= 0 && index < kFilterCount ? m_pFilters[index] : nullptr;
    }

    // The routing table of a sending module (ERoutingTable order).
    const COutputTargetList& GetRoutingTable(int table) const { return m_routingTables[table]; }
    const CModulationSourceList& GetSourceChoices() const { return m_sourceChoices; }
    CModulationUnit* GetModulationUnit(int index) const
    {
        return index >= 0 && index < vmModulationIds::kUnitCount ? m_pUnits[index] : nullptr;
    }
    CKeyboardModSource* GetKeyboardSources() const { return m_pKeyboardSources.get(); }
    // LFO 1..4 and ADSR 1..5 (containers, owned by the container manager).
    CLfo* GetLfo(int index) const
    {
        return index >= 0 && index < vmModulationIds::kLfoCount ? m_pLfos[index] : nullptr;
    }
    CEnvelopeMgr* GetEnvelopeMgr() const { return m_pEnvelopeMgr; }
    CWaveLab* GetWaveLab() const { return m_pWaveLab; }
    vmWaveShaperMgr* GetWaveShaperMgr() const { return m_pWaveShaperMgr; }
    vmMonoSequencerMgr* GetSequencerMgr() const { return m_pSequencerMgr; }
    // Rebuilds the tables that parameter changes invalidate, off the audio thread.
    vmDeferredRebuild& GetRebuildService() { return *m_pRebuildService; }
    // Modules that outlive this object (containers end with the environment) share the service.
    const std::shared_ptr<vmDeferredRebuild>& GetRebuildServicePtr() const { return m_pRebuildService; }
    // ADSR 1..5 (containers, owned by the container manager).
    CAdsr* GetAdsr(int index) const
    {
        return index >= 0 && index < vmModulationIds::kAdsrCount ? m_pAdsrs[index] : nullptr;
    }

private:
    void LogStep(const char* step);
    void BuildChoiceLists();
    void FillRoutingTables();
    void BuildOscillators();
    // Every module's title links to its help page.
    void AssignHelpLinks();
    // The global settings that reach the oscillators (pitch, detune, wheel and tune range).
    void ApplyGlobalsToOscillators(int id, float value);
    // Copies up to `wanted` held frames into the host's buffers from `offset` on; returns the frames copied.
    int CopyToHost(float** outputs, int offset, int wanted);
    // Lets the engine's time pass for frames copied out: events due within them, then the scheduler.
    void PassTime(int frames);
    void WriteSilence(float** outputs, vst::int32 sampleFrames) const;
    // Renders the block through the engine, under the program lock.
    void RenderBlock(float** outputs, vst::int32 sampleFrames);
    void DropHeldOutput() override;

    // Its worker stops before any module goes; the modules that use it keep it until they end. Its runs hold
    // the environment's rebuild lock, which the curve displays take to read what the runs write.
    std::shared_ptr<vmDeferredRebuild> m_pRebuildService =
        std::make_shared<vmDeferredRebuild>(&GetRebuildLock());
    // Containers: owned by the container manager once constructed.
    CGlobalParamMgr* m_pGlobalParams = nullptr;
    CGuiHyperlinkMgr* m_pHyperlinks = nullptr;
    CGuiWindowContainer* m_pInfoWindow = nullptr;
    CGuiWindowContainer* m_pKeyboardWindow = nullptr;
    CGuiWindowContainer* m_pPropertiesWindow = nullptr;
    CGuiWindowContainer* m_pProgramsWindow = nullptr;
    CProgramParameter* m_pProgramParameters[kProgramParameterCount] = {};
    CPolySynth* m_pPolySynth = nullptr;
    CEffectMgr* m_pEffectSlots[kEffectSlotCount] = {};
    CVco* m_pOscillators[kOscillatorCount] = {};
    // The oscillators' "Mod Type" and "Mix Type" choices (partners are earlier oscillators).
    CModulationSourceList m_modTypeChoices[kOscillatorCount];
    CModulationSourceList m_mixTypeChoices[kOscillatorCount];
    CVcf* m_pFilters[kFilterCount] = {};
    std::unique_ptr<vmOutputBus> m_pOutputBus;
    std::unique_ptr<CAudioRecorder> m_pRecorder;
    COutputTargetList m_routingTables[6];

    // Modulation: sources that are no containers, the choice lists the modules pick from, and the matrix
    // units (containers). The lists outlive nothing that reads them: units and modules only read them while
    // the instance lives.
    std::unique_ptr<CKeyboardModSource> m_pKeyboardSources;
    std::unique_ptr<vmRandomModSource> m_pRandomSources[kRandomSourceCount];
    CLfo* m_pLfos[vmModulationIds::kLfoCount] = {};
    CAdsr* m_pAdsrs[vmModulationIds::kAdsrCount] = {};
    CModulationSourceList m_sourceChoices;
    CModulationSourceList m_adsrChoices;
    CModulationTargetList m_targetChoices;
    CModulationUnitList m_unitList;
    CModulationUnit* m_pUnits[vmModulationIds::kUnitCount] = {};
    CEnvelopeMgr* m_pEnvelopeMgr = nullptr;
    CWaveLab* m_pWaveLab = nullptr;
    vmWaveShaperMgr* m_pWaveShaperMgr = nullptr;
    vmMonoSequencerMgr* m_pSequencerMgr = nullptr;
};
