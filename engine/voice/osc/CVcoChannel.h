#pragma once

#include "engine/core/services/vmAlignedFloats.h"
#include "engine/core/signal/CSignalFlowComponentChannel.h"
#include "engine/core/signal/vmInterTickInterpolation.h"
#include "engine/dsp/CNoise.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/modulation/CModulationTargetMgr.h"
#include "engine/voice/osc/COscillator.h"
#include "engine/voice/osc/vmOscTriangle.h"

class CModuleEnv;
class CModulationTarget;
class wxCriticalSection;
class CVco;
class vmWaveShaper;

// The per-voice half of an oscillator module: once per tick it works out the note's frequency (glide, tune,
// semitone offsets, pitch wheel, the instrument's pitch and detune), feeds the oscillator's inputs as the
// "Mod Type" says, renders the oscillator, applies the "Mix Type" (mix, AM or ring with its own sine
// modulator, noise or a lower-numbered oscillator of the same voice), sends it through the wave shaper the
// module selects, and adds the result with gain and panning into the input block of the target the module's
// "Output" selects. Gain, panning, mix and shaper depth and the dc offset are ramped across the tick, so no
// setting clicks.
//
// Created and owned by CVco: one per voice and one display channel (voice -1) that only renders the
// editor's curve. Threads: Render, NoteOn, Glide, Clear and the wheel and ADSR links on the audio thread
// (or under the program lock while the voices are re-wired); SetWave and UpdateModes take the program lock
// on the thread that sets the parameter; SetParameter writes modulation-target bases without a lock. The
// display channel belongs to the curve render alone (under the rebuild lock): no block reads it, so its
// SetWave and UpdateModes take no lock.
class CVcoChannel : public CModulationTargetMgrChannel,
                    public CSignalFlowComponentChannel,
                    public CVoiceOscillatorChannel
{
public:
    // Source modes.
    static constexpr int kSourceOscillator = 1;
    static constexpr int kSourceNoise = 4;

    CVcoChannel(CVco* pModule, int voice, int noiseIndex);
    ~CVcoChannel() override;

    // CVoiceOscillatorChannel.
    void NoteOn(float freqHz, float previousFreqHz, bool voiceWasFree) override;
    void Glide(float newFreqHz, float oldFreqHz) override;
    void Clear() override;
    void SetWheelActive(bool active) override { m_wheelActive = active; }
    void SetAmplitudeAdsr(CVoiceAdsrChannel* pAdsr) override { m_pAdsr = pAdsr; }
    void SetNextChannel(CVoiceOscillatorChannel* pNext) override { m_pNext = pNext; }
    void Process() override { Render(); }

    // A waveform code of the module's wave list mapping (custom: a wave set index). Takes the program lock.
    // custom: the module plays pSet (a custom wave; null plays silence).
    void SetWave(int code, bool custom, const vmWaveDescSet* pSet = nullptr);
    // A module parameter changed: modulation-target bases, or the modes.
    void SetParameter(int id, float value);
    // Reads the module's "Mod Type" and "Mix Type" and wires the sources they name. Takes the program lock.
    void UpdateModes();
    void SetDisplayFrequency(float freqHz);

    // One tick.
    void Render();

    // The tick the mix stage worked on (mono), as partners and the curve display read it.
    const float* GetOutput() const { return m_output.get(); }
    COscillator& GetOscillator() { return m_oscillator; }
    int GetVoice() const { return CModulationTargetMgrChannel::GetVoice(); }
    // The frequency of the last tick in Hz, after glide, pitch factors and detune.
    float GetFrequency() const { return m_freqHz; }
    float GetCurrentGlideFrequency() const { return m_currentHz; }
    int GetModClass() const { return m_modClass; }
    int GetMixClass() const { return m_mixClass; }
    int GetSourceMode() const { return m_sourceMode; }
    CVoiceOscillatorChannel* GetNextChannel() const { return m_pNext; }
    bool IsWheelActive() const { return m_wheelActive; }
    CVoiceAdsrChannel* GetAmplitudeAdsr() const { return m_pAdsr; }
    // Tests compare the two forms of the kernels (normally the processor decides).
    void SetUseSse(bool sse) { m_sse = sse; }

private:
    // Which block a mode reads.
    enum ESource
    {
        kNoSource,
        kOwnModulator,
        kNoiseBlock,
        kPartner
    };

    // The program lock for a change of a voice channel, whose settings a block reads; none for the display
    // channel.
    wxCriticalSection* LockAgainstBlocks() const;
    void EnsureCapacity(int samples);
    void UpdateFrequency();
    void UpdateHub();
    void UpdateRamps();
    void RenderModulator(int samples);
    void ApplyShaper(const vmWaveShaper& shaper, int samples);
    const float* SourceBlock(ESource source, const CVcoChannel* pPartner) const;
    float Target(int index) const;
    float SemitoneFactor(float semitones) const;
    void SetGlideTime(float glideMs);
    void StartGlide(float fromHz);

    CVco* m_pModule;
    CModuleEnv* m_pEnv;
    bool m_display;
    COscillator m_oscillator;
    CNoiseReader m_noiseReader;
    vmOscTriangle m_modulator;
    float m_modulatorFreqHz = 440.0f;
    float m_modulatorRateHz = 0.0f;
    bool m_modulatorReset = true;
    bool m_ownModulatorNeeded = false;
    bool m_noiseNeeded = false;
    int m_sourceMode = kSourceOscillator;

    int m_capacity = 0;
    vmAlignedFloats m_output;
    vmAlignedFloats m_noise;
    vmAlignedFloats m_modulatorBlock;
    vmAlignedFloats m_shaperWork;

    int m_modClass = 0;
    ESource m_fmSource = kNoSource;
    const CVcoChannel* m_pFmPartner = nullptr;
    int m_mixClass = 0;
    ESource m_mixSource = kNoSource;
    const CVcoChannel* m_pMixPartner = nullptr;

    vmInterTickInterpolation m_mixDepth;
    vmInterTickInterpolation m_leftGain;
    vmInterTickInterpolation m_rightGain;
    vmInterTickInterpolation m_dc;
    vmInterTickInterpolation m_shaperDepth;
    // The one-pole smoother in front of the shaper: its state, its coefficients and the rate they were
    // made for (the display channel's passes its input unchanged at any rate).
    float m_shaperState = 0.0f;
    float m_smoothKeep = 0.0f;
    float m_smoothTake = 1.0f;
    float m_smoothRateHz = 0.0f;

    bool m_wheelActive = true;
    float m_targetHz = 440.0f;
    float m_currentHz = 440.0f;
    float m_glideDelta = 0.0f;
    float m_glideStep = 0.0f;
    int m_glideSteps = 0;
    int m_glideRemaining = -1;
    float m_glideMs = -1.0f;
    float m_freqHz = 440.0f;
    CVoiceAdsrChannel* m_pAdsr = nullptr;
    bool m_silent = false;
    bool m_sse = false;
    CVoiceOscillatorChannel* m_pNext = nullptr;

    // The modulation records of the module's modulatable parameters, in kTargetIds order.
    static constexpr int kTargetCount = 11;
    CModulationTarget* m_pTargets[kTargetCount] = {};
};
