#pragma once

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/vmEventListener.h"
#include "engine/core/params/CCurveProvider.h"
#include "engine/core/params/CModulationSourceList.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/signal/CSignalFlowComponent.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/modulation/CModulationSource.h"
#include "engine/modulation/CModulationTargetMgr.h"

#include <atomic>
#include <memory>

class CModulationUnit;
class CVcoChannel;
class vmWaveDescSet;
class vmWaveShaper;
class vmWaveShaperMgr;
struct CValueTableRow;

// One of the three oscillator modules (containers 41..43, "VCO"): the parameters of an oscillator with their
// value lists, one fixed-target modulation unit per modulatable parameter, sixteen per-voice channels and a
// display channel that renders the editor's curve. Parameter changes fan out to the channels, which make
// the sound. The module is also an audio source (its "Output" picks the filter, effect slot or output bus
// its channels feed), the target side of its units, the identity the later oscillators name as FM, AM, mix
// or ring partner, and a pitch-wheel listener.
//
// Created by the plug-in before the voices, which take their channels from it; deleted by the container
// manager. Threads: parameter changes arrive on host, GUI or (MIDI controllers) audio thread; waveform and
// mode changes reach the channels under the program lock. Pitch bend and the channels' rendering run on the
// audio thread; the global factors are single words written by the thread that sets the global parameter.
// The selected wave shaper is an atomic pointer the channels read once per tick; the shapers' rebuild
// thread tells the module of new curves (event 1002).
class CVco : public CParamContainer,
             public CSignalFlowComponent,
             public CModulationTargetMgr,
             public CModulationSource,
             public CMidiControllable,
             public CVoiceOscillatorModule,
             public CCurveProvider,
             public vmEventListener
{
public:
    static constexpr int kFirstContainerId = 41;
    static constexpr int kMaxVoices = 16;

    // Parameter ids, as programs store them.
    static constexpr int kWaveId = 0;
    static constexpr int kModDepthId = 1;
    static constexpr int kFreqId = 2;
    static constexpr int kTuneId = 4;
    static constexpr int kGlideId = 5;
    static constexpr int kPanId = 6;
    static constexpr int kGainId = 7;
    static constexpr int kOutputId = 8;
    static constexpr int kHalfsId = 10;
    static constexpr int kNoiseId = 12;
    static constexpr int kOnOffId = kParamOnOff;
    static constexpr int kModTypeId = 14;
    static constexpr int kAdsrId = kParamAdsr;
    static constexpr int kSampleNameId = 16;
    static constexpr int kHalfs2Id = 17;
    static constexpr int kShaperDepthId = 18;
    static constexpr int kShaperId = 20;
    static constexpr int kMixTypeId = 21;
    static constexpr int kMixDepthId = 22;
    static constexpr int kTune2Id = 23;
    static constexpr int kAdsrInUseId = 999;

    // "Wave" values.
    static constexpr int kWaveSquare = 0;
    static constexpr int kWaveSine = 2;
    static constexpr int kWaveNoise = 4;
    static constexpr int kWaveSaw = 5;
    static constexpr int kWavePdSine = 20;
    static constexpr int kFirstCustomWave = 100;

    // "Mod Type" and "Mix Type" values of the rows every module has.
    static constexpr int kModPwm = 0;
    static constexpr int kModSync = 9;
    static constexpr int kModFm = 20;
    static constexpr int kModFmNoise = 21;
    static constexpr int kMixNone = 0;
    static constexpr int kMixMix = 50;
    static constexpr int kMixNoise = 51;
    static constexpr int kMixAm = 30;
    static constexpr int kMixRing = 40;

    // "Output" values of filter 1 and of the output bus.
    static constexpr int kOutputFilter1 = 0;
    static constexpr int kOutputBus = 4;

    // moduleIndex 1..3. pShapers: the wave shapers the "Shaper" list offers; null: no "Shaper" and no shaper
    // depth. The shapers must be built before the module and live until it is gone (the plug-in deletes them
    // before it, when no thread renders or rebuilds any more). pModTypes / pMixTypes null: the module's own
    // lists. pAdsrs: "ADSR 1".."ADSR 5" (ids 0..4); null: no ADSR choice and no ADSR-in-use unit.
    // pOutputChoices null: the module's own list.
    CVco(CModuleEnv* pEnv, int containerId, int moduleIndex, vmWaveShaperMgr* pShapers,
         const CModulationSourceList* pSources, const CModulationSourceList* pModTypes,
         const CModulationSourceList* pMixTypes, const CModulationSourceList* pAdsrs,
         const CValueTableRow* pOutputChoices);
    ~CVco() override;

    // The link buttons between two neighbouring oscillators (containers 71 and 72): one per setting row.
    static const CLayoutRow kBuddyLayout[];
    static constexpr int kFirstBuddyContainerId = 71;

    // The "Mod Type" and "Mix Type" lists of module moduleIndex (1..3); earlier[i] is module i + 1, the
    // partner its rows name.
    static void BuildModeLists(int moduleIndex, CVco* const* earlier, CModulationSourceList& modTypes,
                               CModulationSourceList& mixTypes);

    // The next voice channel (null once 16 exist).
    CVcoChannel* CreateChannel(int voice);
    CVoiceOscillatorChannel* CreateVoiceChannel(int voice) override;
    // Chains the first min(n, count) voice channels through their next links.
    void LinkChannels(int count);
    CVcoChannel* GetChannel(int voice) const;
    CVcoChannel* GetDisplayChannel() const { return m_pDisplayChannel.get(); }
    int GetChannelCount() const { return m_channelCount; }

    // Takes the routing table (not owned) and routes to the current "Output".
    void ConnectOutputs(const COutputTargetList* pTargets);

    void OnValueChanged(int id, float value) override;
    // Editor hook: a modulated parameter's control row shows its unit's window.
    void CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind) override;
    float ConvertProgramValue(float value, CParameter* pParameter, int programVersion) override;
    void OnPitchBend(float value) override;
    int OnEvent(int event, int value, void* sender) override;

    // The custom waves the "Wave" list offers after its own rows (list values kFirstCustomWave + i), and
    // their table sets (not owned; they live as long as the instance's wave lab).
    static constexpr int kMaxCustomWaves = 5;
    void SetCustomWaves(const CValueTableRow* pRows, vmWaveDescSet* const* pSets, int count);

    CParameter* GetAdsrParameter() override { return m_pAdsr; }
    CParameter* GetOnOffParameter() override { return m_pOnOff; }

    // Global settings (from the plug-in's global parameters).
    void SetPitchFactor(float factor) { m_pitchFactor = factor; }
    void SetDetune(float offsetHz) { m_detuneHz = offsetHz; }
    void SetWheelRange(int semitones);
    void SetTuneRange(int semitones);
    // Detune offsets of the three modules at "Detune" 1, in Hz.
    static float DetuneOffsetHz(int moduleIndex, float detune);

    float GetPitchFactor() const { return m_pitchFactor; }
    float GetDetune() const { return m_detuneHz; }
    float GetBendFactor() const { return m_bendFactor; }
    float GetWheelUp() const { return m_wheelUp; }
    float GetWheelDown() const { return m_wheelDown; }
    float GetTuneUp() const { return m_tuneUp.load(std::memory_order_relaxed); }
    float GetTuneDown() const { return m_tuneDown.load(std::memory_order_relaxed); }
    int GetModuleIndex() const { return m_moduleIndex; }
    const CModulationSourceList& GetModTypes() const { return *m_pModTypes; }
    const CModulationSourceList& GetMixTypes() const { return *m_pMixTypes; }
    CModulationUnit* GetUnit(int parameterId) const;
    // The wave shaper the channels apply; null for none (audio thread: once per tick).
    const vmWaveShaper* GetShaper() const { return m_pShaper.load(std::memory_order_acquire); }

    // The curve the editor shows: n points of one period, rendered by the display channel from the
    // parameters as they stand. Any thread but the audio thread; under the rebuild lock, never the program
    // lock (the display channel is the render's own: the parameter changes do not reach it).
    void GetCurve(float* points, int n) override;

protected:
    void OnActiveChanged(bool active) override;
    void OnInUseChanged(bool inUse) override;

private:
    void CreateParameters(const CModulationSourceList* pAdsrs, const CValueTableRow* pOutputChoices);
    void CreateShaperParameters();
    void SelectShaper(int containerId);
    void CreateUnits(const CModulationSourceList* pSources, const CModulationSourceList* pAdsrs);
    // The wave "Wave" plays: an oscillator code, or a custom wave's table set.
    struct WaveChoice
    {
        int code;
        bool custom;
        const vmWaveDescSet* pSet;
    };
    WaveChoice ChooseWave() const;
    void UpdateWave();
    // The display channel takes the wave and the settings the curve shows from the parameters.
    void ConfigureDisplayChannel();
    void ApplyEnabled(bool enabled);
    void ConvertModType(CParameter* pModType);
    // Sets a parameter during program conversion without running the conversion again.
    void SetConverted(int id, float value);
    template <typename Visit> void ForEachChannel(Visit visit);

    int m_moduleIndex;
    CParameter* m_pWave = nullptr;
    vmWaveDescSet* m_pCustomSets[kMaxCustomWaves] = {};
    CParameter* m_pOnOff = nullptr;
    CParameter* m_pModType = nullptr;
    CParameter* m_pMixType = nullptr;
    CParameter* m_pAdsr = nullptr;
    CParameter* m_pOutput = nullptr;
    vmWaveShaperMgr* m_pShaperMgr;
    std::atomic<const vmWaveShaper*> m_pShaper{nullptr};
    static constexpr int kMaxUnits = 12;
    CModulationUnit* m_pUnits[kMaxUnits] = {};
    int m_unitCount = 0;

    float m_pitchFactor = 1.0f;
    float m_detuneHz = 0.0f;
    float m_wheelUp = 0.12246215f;
    float m_wheelDown = 0.1091013f;
    // Read by the curve render too, on the editor's thread.
    std::atomic<float> m_tuneUp{0.0594631f};
    std::atomic<float> m_tuneDown{0.0561257f};
    float m_bendFactor = 1.0f;

    CModulationSourceList m_ownModTypes;
    CModulationSourceList m_ownMixTypes;
    const CModulationSourceList* m_pModTypes;
    const CModulationSourceList* m_pMixTypes;
    const CModulationSourceList* m_pAdsrs;

    std::unique_ptr<CVcoChannel> m_pDisplayChannel;
    std::unique_ptr<CVcoChannel> m_pChannels[kMaxVoices];
    int m_channelCount = 0;
    std::unique_ptr<float[]> m_pCurve;
    int m_curveCapacity = 0;

    // Set by the program manager's announcements on the thread that loads a program, read by the parameter
    // changes of the load (under the program lock) and by those of other threads.
    std::atomic<bool> m_programLoading{false};
    std::atomic<bool> m_modeMoved{false};
    bool m_converting = false;
};
