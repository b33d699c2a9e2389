#pragma once
// The ADSR envelopes: delay, attack, decay, a sustain that fades out over a settable time, and release,
// shaped by one of six curves. A CAdsr module holds the settings; each CAdsrChannel runs one envelope from
// them, one per voice (started by the voice's notes or by a step sequencer's trigger sender) and a mono one
// started by the MIDI input. The channels' outputs are modulation sources; a channel that gates a voice's
// oscillator tells the voice when its envelope has ended.
//
// The plug-in object builds five (containers 51, 52, 53, 21, 22); the voice manager asks each for one channel
// per voice. The module owns its channels.
//
// Threads: channels run on the audio thread only (voice processing, the scheduler's ticks, MIDI dispatch).
// Parameter changes write the shared settings from whichever thread sets the parameter; every field is one
// atomic word, read at the next step. Trigger changes re-link the channels under the program lock.

#include "engine/core/events/CSchedulable.h"
#include "engine/core/events/CSyncable.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CValueListenerMgr.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/dsp/vmSampleRateFollower.h"
#include "engine/modulation/CMidiNoteDelay.h"
#include "engine/modulation/CModulationSource.h"

#include <atomic>
#include <memory>
#include <string>

class CAdsrTriggerSender;
class CAdsrTriggerSenders;

// The four timed stages, as indexes of the settings' periods and increments.
constexpr int kAdsrAttack = 0;
constexpr int kAdsrDecay = 1;
constexpr int kAdsrFade = 2;
constexpr int kAdsrRelease = 3;
constexpr int kAdsrTimedStages = 4;

// How a stage time becomes steps: the stage advances its phase (0..1) by increment once every periodTicks
// control ticks, and the output is ramped linearly between the steps.
struct vmAdsrStageTiming
{
    int periodTicks;
    float increment;
};

// timeMs: the stage's time; a Fade of 20 s or more (shown "infinite") never fades.
vmAdsrStageTiming AdsrStageTiming(float timeMs, float sampleRate, int samplesPerTick, bool fade);

// What every channel of one module reads. Written by the module on the thread that sets a parameter.
struct CAdsrSettings
{
    static constexpr int kNoteOnFirst = 0;
    static constexpr int kNoteOnAll = 1;
    static constexpr int kNoteOnNone = 2;

    std::atomic<bool> active{true}; // the module is in use
    std::atomic<float> sense{1.0f};
    std::atomic<int> noteOnMode{kNoteOnAll};
    std::atomic<int> delayMs{0};
    std::atomic<float> sustain{0.3f};
    std::atomic<float> increment[kAdsrTimedStages] = {};
    std::atomic<int> periodTicks[kAdsrTimedStages] = {};
    std::atomic<int> curve{1};
};

class CAdsrChannel : public CVoiceAdsrChannel, public CValueListenerMgr
{
public:
    enum EStage
    {
        kStageIdle = 0,
        kStageDelayed = 1,
        kStageAttack = 2,
        kStageDecay = 3,
        kStageSustain = 4,
        kStageRelease = 5,
        kStageEnd = 6
    };
    // Levels below this are published as 0.
    static constexpr float kSilentLevel = 0.0001f;
    // The end stage: two steps of this many ticks, the output ramping to 0 during the first.
    static constexpr int kEndPeriodTicks = 10;
    static constexpr int kEndSteps = 2;

    // voice: 0..15, or -1 for the module's mono channel.
    CAdsrChannel(CModuleEnv* pEnv, const CAdsrSettings& settings, int voice);
    ~CAdsrChannel() override;

    // Notes of the voice or the MIDI input (kMidiSourceInput), the synchronizer, the note delay
    // (kMidiSourceNoteDelay) and the trigger sender (kMidiSourceTriggerSender).
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source) override;
    // Silent and idle at once; a delayed note is dropped.
    void AllNotesOff() override;
    void SetStateListener(CChannelStateListener* pListener) override { m_pStateListener = pListener; }
    CChannelStateListener* GetStateListener() const override { return m_pStateListener; }
    // One control tick.
    void Step() override;
    // The level 0..1 for this tick (ramped from tick to tick), also published as the voice's source value.
    float GetOutput() const { return m_output; }
    const float* GetOutputPtr() const { return &m_output; }

    // Leaves the old sender's targets and joins the new one's; null returns to the notes of the voice or
    // the MIDI input.
    void SetTriggerSender(CAdsrTriggerSender* pSender);
    CAdsrTriggerSender* GetTriggerSender() const { return m_pTriggerSender; }

    int GetVoice() const { return m_voice; }
    int GetStage() const { return m_stage; }
    float GetLevel() const { return m_level; }
    float GetPeak() const { return m_peak; }
    int GetPeriodTicks() const { return m_periodTicks; }
    const CMidiNoteDelay& GetNoteDelay() const { return m_noteDelay; }

private:
    // Hears the note delay and the trigger sender, which call MIDI receivers; their notes end in the
    // channel's own NoteOn and NoteOff with their source codes.
    class CNoteInput : public CMidiControllable
    {
    public:
        explicit CNoteInput(CAdsrChannel& channel) : m_channel(channel) {}
        void NoteOn(int note, int velocity, bool firstNote, int source) override;
        void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source) override;

    private:
        CAdsrChannel& m_channel;
    };

    void Trigger(int note, int velocity, bool firstNote, int source);
    void EnterStage(int stage, int periodTicks);
    void StartAttack();
    void StartDecay();
    void StartSustain();
    void StartRelease(bool notesStillHeld);
    void StartEnd();
    void GoIdle();
    // Tells the state listener (the voice it gates) that the envelope has ended.
    void ReportEnd();
    // A sequenced envelope that a note started reports its end once both the envelope and the sequence
    // are over: a looping sequence runs until the key is up, a one-shot sequence to its end.
    void ReportEndAfterSequence();
    // Runs the current stage once; false when idle (nothing stepped).
    bool RunStage();
    // Moves the phase on by the stage's increment; false once the stage is over.
    bool AdvancePhase(int timedStage);
    // The same for the stages that end in silence (fade, release): the last step lands on the curve's end.
    bool AdvancePhaseToSilence(int timedStage);
    float Curve(float t) const;
    void Publish() { NotifyValueListeners(m_output, 0); }

    int m_stage = kStageIdle;
    float m_level = 0.0f;
    float m_peak = 0.0f;
    float m_start = 0.0f;
    float m_range = 0.0f;
    float m_sustainLevel = 0.0f;
    int m_endCountdown = 0;
    bool m_endAwaitsSequence = false;
    float m_phase = 0.0f;
    float m_output = 0.0f;
    float m_stepTarget = 0.0f;
    float m_stepIncrement = 0.0f;
    int m_tickCountdown = 0;
    int m_periodTicks = 1;
    CAdsrTriggerSender* m_pTriggerSender = nullptr;
    CChannelStateListener* m_pStateListener = nullptr;
    const CAdsrSettings& m_settings;
    int m_voice;
    CNoteInput m_input{*this};
    CMidiNoteDelay m_noteDelay;
};

class CAdsr : public CParamContainer,
              public CSyncable,
              public CModulationSource,
              public CSchedulable,
              public CVoiceChannelSource<CVoiceAdsrChannel>,
              public vmSampleRateFollower
{
public:
    static constexpr int kTriggerId = 11;
    static constexpr int kTypeId = 0;
    static constexpr int kNoteOnId = 1;
    static constexpr int kDelayId = 9;
    static constexpr int kAttackId = 2;
    static constexpr int kDecayId = 3;
    static constexpr int kFadeId = 10;
    static constexpr int kSustainId = 4;
    static constexpr int kReleaseId = 5;
    static constexpr int kSyncNoteId = 6;
    static constexpr int kSyncDurationId = 7;
    static constexpr int kSenseId = 8;

    // Trigger values: the MIDI notes; 2 is what older programs stored for "this ADSR's own sequencer".
    static constexpr int kTriggerMidi = 1;
    static constexpr int kTriggerOwnSequencer = 2;
    // Index of a sequencer's container under its ADSR's container id.
    static constexpr int kSequencerChildIndex = 10;
    static constexpr int kMaxChannels = 16;
    // A Fade of this many seconds or more is shown "infinite" and never fades.
    static constexpr float kFadeInfiniteS = 20.0f;

    // Layouts: ADSR 1 with labels, ADSRs 2 to 5 without.
    static const CLayoutRow kLayoutFirst[];
    static const CLayoutRow kLayoutOther[];
    // The instrument's ADSR containers, ADSR 1 to 5.
    static constexpr int kContainerIds[5] = {51, 52, 53, 21, 22};

    // pSequencers: the step sequencers that may trigger it (null: their fixed ids are listed all the same,
    // so stored choices survive, but every channel follows the MIDI notes). registerSource: join the
    // source-state manager. Listens to the MIDI notes and ticks its mono channel every tick.
    CAdsr(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout, const std::string& name,
          CAdsrTriggerSenders* pSequencers, bool registerSource);
    ~CAdsr() override;

    // The channel of the next voice (at most 16), which the source publishes from then on.
    CAdsrChannel* CreateChannel();
    CVoiceAdsrChannel* CreateVoiceChannel(int voice) override;

    void OnValueChanged(int id, float value) override;
    // A stored Trigger of 2 names this ADSR's own sequencer.
    float ConvertProgramValue(float value, CParameter* pParameter, int programVersion) override;

    // MIDI notes, to the mono channel.
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source) override;
    bool AllNotesOff() override;
    double GetSyncLength() override;
    double GetSyncDuration() override;
    // Steps the mono channel.
    void Tick(int rateCode) override;

    CAdsrChannel* GetMonoChannel() const { return m_pMono.get(); }
    CAdsrChannel* GetChannel(int index) const;
    int GetChannelCount() const { return m_channelCount; }
    const CAdsrSettings& GetSettings() const { return m_settings; }
    // The sequencer the channels follow (container id), or 0 for the MIDI notes.
    int GetTriggerSequencer() const { return m_triggerSequencer; }

protected:
    void OnInUseChanged(bool inUse) override;
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    void CreateParameters(CAdsrTriggerSenders* pSequencers);
    void SetTrigger(float value);
    void LinkTrigger(CAdsrChannel& channel, int voice);
    void UpdateTiming(int timedStage, float timeMs);
    void UpdateAllTimings();
    float ValueOf(int id) const;

    CAdsrSettings m_settings;
    std::unique_ptr<CAdsrChannel> m_pMono;
    std::unique_ptr<CAdsrChannel> m_channels[kMaxChannels];
    int m_channelCount = 0;
    CAdsrTriggerSenders* m_pSequencers;
    int m_triggerSequencer = 0;
};
