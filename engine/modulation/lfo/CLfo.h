#pragma once
// The LFOs: one low-frequency oscillator for the whole instrument per module (not per voice), whose output
// is a modulation source. It can follow the tempo (Sync, restarting at every sync point), hold its value in
// steps (Step Rate, or Step Sync on the beat grid), glide between the steps (Glide), and give a second output
// a quarter period ahead. Rate, PWM, Step Rate and Glide are modulation targets: the LFO is the owner source
// of its target manager, so matrix units reach it while it is in use.
//
// An LFO steps its oscillator every 5th tick (an LFO step, about 5 ms) and ramps its output linearly over
// the ticks in between. The plug-in object builds four (containers 11 to 14); the chorus and phaser build
// private ones (see CLfoSetup), which are nobody's modulation source and which the host does not see: their
// parameters travel in programs and in their effect's data files only. The module owns its output channel
// (stepped by the scheduler) and its display channel (stepped by GetCurve for the editor).
//
// Threads: steps and ramps on the audio thread (scheduler); parameter changes write target records and
// oscillator requests from the thread that sets the parameter (atomic words); the synchronizer calls the
// sync operations on the audio thread or, for a tempo change, under the program lock. GetCurve runs on the
// editor's thread under the rebuild lock, never the program lock: it configures the display channel, which
// no parameter change reaches, from the parameters itself.
//
// Given the wave lab's waves (SetCustomWaves, while the instance is built), the Wave list ends with a
// separator and "1".."5" (values 100..104), which play those waves; the LFO then listens to every custom
// wave and counts its changes (event 1000, from the thread that rebuilds it) as curve changes. The waves
// must outlive the LFO.

#include "engine/core/events/CSchedulable.h"
#include "engine/core/events/CSyncable.h"
#include "engine/core/params/CCurveProvider.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CValueListenerMgr.h"
#include "engine/dsp/vmSampleRateFollower.h"
#include "engine/modulation/CModulationSource.h"
#include "engine/modulation/CModulationTargetMgr.h"
#include "engine/modulation/CSmoothParam.h"
#include "engine/modulation/lfo/CLfoOscillator.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CLfo;
class CModulationTarget;
class vmWaveDescSet;

// How an LFO is built: the instrument's four, or an effect's own.
struct CLfoSetup
{
    // The top of Rate (Step Rate goes to twice that).
    float maxRateHz = 20.0f;
    // Build the channel that runs (every LFO that sounds has one).
    bool outputChannel = true;
    // Join the source-state manager, which stops the LFO while no unit reads it (the instrument's LFOs).
    bool registerSource = true;
    // Rate, PWM, Step Rate and Glide reach the host as far as the LFO's layout lists them: all four for the
    // instrument's LFOs and the phaser's, Rate alone for the chorus's.

    // An effect's private LFO: always running, not a source.
    static CLfoSetup ForEffect(float maxRateHz);
};

class CLfoChannel : public CModulationTargetMgrChannel, public CValueListenerMgr, public CSyncable
{
public:
    // Step counts beyond this hold a value for hours: a Step Rate that small holds it for good.
    static constexpr int kMaxStepCount = 1 << 24;
    // The output channel ramps to each step's value in 5 ticks; the display channel sets it at once.
    static constexpr float kOutputRamp = 0.2f;

    // kind: CModulationTargetMgr::kKindVoice (voice -1) to be reached by the units, kNotRegistered for the
    // display channel.
    CLfoChannel(CLfo& owner, int kind, float rampFactor, int noiseIndex);

    // One LFO step: reads the targets, steps the oscillator, holds, glides, and sets the output's ramp.
    void Step();
    // One tick of the output ramp (output channel).
    void Ramp();
    // An oscillator waveform code (CLfoOscillator) and, for a custom wave, its tables.
    void SetWave(int code, const vmWaveDescSet* pWave = nullptr)
    {
        m_oscillator.RequestWaveform(code, pWave);
    }
    // A parameter of the LFO changed.
    void SetParameter(int id, float value);
    void EnableSecondOutput() { m_secondOutputEnabled = true; }

    // Step Sync: the beat length and the synchronizer's step points.
    double GetSyncLength() override { return m_stepSyncBeats.load(std::memory_order_relaxed); }
    void SetSyncRate(float rate) override;
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    // Hands out a sync rate that arrived since the last call.
    bool TakePendingSyncRate(float& rate);

    float GetOutput() const { return m_output; }
    const float* GetOutputPtr() const { return &m_output; }
    float GetSecondOutput() const { return m_secondOutput; }
    float GetLastOscillatorValue() const { return m_lastValue; }
    int GetStepCount() const { return m_stepCount; }
    CLfoOscillator& GetOscillator() { return m_oscillator; }
    const CSmoothParam& GetGlide() const { return m_glide; }

private:
    // Rate, PWM, Step Rate and Glide as the units modulate them.
    float TargetValue(CModulationTarget* pRecord) const;
    float SecondOutputTarget() const;

    CLfo& m_owner;
    CLfoOscillator m_oscillator;
    CModulationTarget* m_pRate;
    CModulationTarget* m_pPwm;
    CModulationTarget* m_pStepRate;
    CModulationTarget* m_pGlideTime;
    float m_output = 0.0f;
    float m_next = 0.0f;
    float m_rampIncrement = 0.0f;
    const float m_rampFactor;
    int m_stepCount = 0;
    int m_stepCounter = 0;
    std::atomic<double> m_stepSyncBeats{0.0};
    float m_lastValue = 0.0f;
    std::atomic<float> m_pendingSyncRate{-1.0f};
    std::atomic<bool> m_syncRatePending{false};
    CSmoothParam m_glide;
    bool m_secondOutputEnabled = false;
    float m_secondOutput = 0.5f;
    float m_secondNext = 0.5f;
    float m_secondIncrement = 0.0f;
    std::atomic<bool> m_synced{false};
    float m_lastRate = -1.0f;
    float m_lastPulseWidth = -2.0f;
};

class CLfo : public CParamContainer,
             public CModulationSource,
             public CModulationTargetMgr,
             public CSyncable,
             public CSchedulable,
             public CCurveProvider,
             public vmSampleRateFollower
{
public:
    static constexpr int kRateId = 1;
    static constexpr int kWaveId = 2;
    static constexpr int kPwmId = 4;
    static constexpr int kSyncId = 8;
    static constexpr int kPhaseId = 16;
    static constexpr int kGlideId = 17;
    static constexpr int kStepRateId = 18;
    static constexpr int kStepSyncId = 19;

    // Wave values, as programs store them.
    static constexpr int kWaveTriangle = 0;
    static constexpr int kWaveRising = 1;
    static constexpr int kWaveFalling = 2;
    static constexpr int kWaveSine = 3;
    static constexpr int kWaveArch = 4;
    static constexpr int kWaveSquare = 5;
    static constexpr int kWaveRandom = 6;
    static constexpr int kFirstCustomWave = 100;
    static constexpr int kCustomWaveCount = 5;
    // Programs of this version and older numbered the waves without Rising and Falling.
    static constexpr int kLastOldWaveVersion = 200;

    static constexpr float kInstrumentMaxRateHz = 20.0f;
    static constexpr float kMaxGlideMs = 250.0f;
    // Glide steps per millisecond: one step per LFO step of about 5 ms.
    static constexpr float kGlideStepsPerMs = 0.2f;
    // The instrument's LFOs, LFO 1 to 4.
    static constexpr int kContainerIds[4] = {11, 12, 13, 14};

    static const CLayoutRow kLayoutFirst[];
    static const CLayoutRow kLayoutOther[];

    CLfo(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout, const std::string& name,
         const CLfoSetup& setup);
    // An automatable LFO (see CLfoSetup).
    CLfo(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout, const std::string& name,
         float maxRateHz, bool outputChannel, bool registerSource);
    ~CLfo() override;

    // The wave lab's list rows (values 100 and up, up to the end row) and their waves, count of each; a
    // null row table or a count of 0 takes the custom waves away. Called while the instance is built.
    void SetCustomWaves(const CValueTableRow* pRows, vmWaveDescSet* const* pWaves, int count);
    int GetCustomWaveCount() const { return m_customWaveCount; }
    // Event 1000 from a custom wave: the curve changed. The sample-rate record's events go on to the base.
    int OnEvent(int event, int value, void* sender) override;

    void OnValueChanged(int id, float value) override;
    // Old programs' Wave values: 1..4 become Sine..Random, 5 and up the custom waves.
    float ConvertProgramValue(float value, CParameter* pParameter, int programVersion) override;

    // The output channel's value (0..1) and its listeners; 0 without a channel.
    float GetValue() const;
    void AddValueListener(CValueListener* pListener, int id);
    void EnableSecondOutput();
    float GetSecondValue() const;

    // Tempo sync: the Sync length, the rate it gives, and the sync points, which restart the oscillator.
    double GetSyncLength() override;
    void SetSyncRate(float rate) override;
    void NoteOn(int note, int velocity, bool firstNote, int source) override;

    // Rate code 1: the output ramps; rate code 3: an LFO step.
    void Tick(int rateCode) override;

    // One period at the current wave, pulse width and Phase in n points (-1..1) for the editor; zeros for
    // n of 1 or 2. Editor thread: takes the program lock.
    void GetCurve(float* pBuffer, int n) override;

    CLfoChannel* GetOutputChannel() const { return m_pOutput.get(); }
    float GetStepIntervalMs() const { return m_stepIntervalMs.load(std::memory_order_relaxed); }
    float GetMaxRate() const { return m_maxRateHz; }
    bool IsSynced() const { return m_synced.load(std::memory_order_relaxed); }
    float GetSyncRate() const { return m_syncRate.load(std::memory_order_relaxed); }
    float GetPwmOverride() const { return m_pwmOverride.load(std::memory_order_relaxed); }
    bool IsActive() const { return m_active.load(std::memory_order_relaxed); }
    // The oscillator code a Wave value plays, and the pulse width it forces (-1: the PWM parameter's); the
    // custom waves play the triangle here.
    static int MapWave(float wave, float& pwmOverride);
    // The same with this LFO's custom waves: pWave is the wave a custom code plays, else null.
    int MapWave(float wave, float& pwmOverride, const vmWaveDescSet*& pWave) const;

protected:
    void OnInUseChanged(bool inUse) override;
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    // The every-5th-tick list holds this while the LFO itself sits in the every-tick list.
    class CStepClock : public CSchedulable
    {
    public:
        explicit CStepClock(CLfo& owner) : m_owner(owner) {}
        void Tick(int rateCode) override { m_owner.Tick(rateCode); }

    private:
        CLfo& m_owner;
    };

    void CreateParameters();
    CParamOptionList WaveList(const CValueTableRow* pCustomRows) const;
    void ForgetCustomWaves();
    void UpdateStepInterval(const CSampleRateInfo& rateInfo);
    void ShowRate(int id, float rateHz);
    float ValueOf(int id) const;

    const float m_maxRateHz;
    // PAR_FLAG_AUTOMATABLE, or 0 for an effect's LFO.
    std::atomic<float> m_stepIntervalMs{5.0f};
    std::atomic<float> m_pwmOverride{-1.0f};
    std::atomic<bool> m_synced{false};
    std::atomic<float> m_syncRate{0.0f};
    bool m_hasPwmControl;
    std::atomic<bool> m_active{true};
    vmWaveDescSet* m_pCustomWaves[kCustomWaveCount] = {};
    int m_customWaveCount = 0;
    std::unique_ptr<CLfoChannel> m_pDisplay;
    std::unique_ptr<CLfoChannel> m_pOutput;
    CStepClock m_stepClock{*this};
};
