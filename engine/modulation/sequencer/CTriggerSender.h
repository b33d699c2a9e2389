#pragma once
// Plays a sequencer's compiled event list from the moment a note starts, in ms per tick, and sends the
// note-ons and note-offs to its targets: the ADSR channels whose "Trigger" names the sequencer. One sender
// per voice (started and stopped by the voice's notes) and one for the ADSRs' mono channels (by the MIDI
// input). A looping sequence restarts one sequence length after it started, keeping the fraction of a tick
// that overshot; all events due within one tick are sent in that tick, and a tick handles at most a fixed
// number of events, so a list whose jump length is close to zero cannot hold up the audio thread.
//
// Owned by its vmMonoSequencer. Audio thread (notes, ticks); targets join and leave under the program lock.

#include "engine/core/events/CMidiControllableList.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/modulation/adsr/CAdsrTrigger.h"
#include "engine/modulation/sequencer/CTriggerEventList.h"

class CModuleEnv;

class CTriggerSender : public CAdsrTriggerSender, public CVoiceSequencePlayer
{
public:
    enum ENoteState
    {
        kNone = 0,
        kNoteOffSent = 1,
        kNoteOnSent = 2
    };
    // Events one tick may handle: every event of a full list twice.
    static constexpr int kMaxEventsPerTick = 2 * CTriggerEventBlock::kCapacity;
    // Source code of the stop that ends a sequence.
    static constexpr int kMidiSourceStop = 6;

    CTriggerSender(CModuleEnv* pEnv, const CTriggerEventList* pEvents);

    bool AddTarget(CMidiControllable* pTarget) override { return m_targets.Add(pTarget); }
    void RemoveTarget(CMidiControllable* pTarget) override { m_targets.Remove(pTarget); }
    int GetTargetCount() const { return m_targets.GetCount(); }

    // velocity 0..1.
    void NoteOn(float velocity) override;
    // With notes still held the sequence goes on (a legato line); otherwise it stops.
    void NoteOff(bool notesStillHeld) override;
    void Reset() override { Stop(); }
    void Tick() override;
    void Stop();

    float GetPlayTimeMs() const { return m_playTimeMs; }
    int GetNoteState() const { return m_noteState; }
    bool IsPlaying() const override { return m_current >= 0; }

private:
    void SendNoteOn(float velocity);
    void SendNoteOff(float velocity, int source);

    const CTriggerEventList* m_pEvents;
    CMidiControllableList m_targets;
    float m_stepMs = 0.0f;
    float m_playTimeMs = -1.0f;
    int m_noteState = kNone;
    float m_velocityScale = 1.0f;
    // Index of the current event; -1 when stopped.
    int m_current = -1;
    CModuleEnv* m_pEnv;
};
