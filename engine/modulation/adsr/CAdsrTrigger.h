#pragma once
// How a step sequencer triggers the ADSRs: an ADSR channel whose "Trigger" names a sequencer joins the
// targets of that sequencer's trigger sender (one per voice, one more for the ADSRs' mono channels) and
// from then on hears its notes instead of the MIDI notes. The sequencer module implements both interfaces;
// the ADSRs only see them.
//
// Threads: senders call their targets on the audio thread (the voice ticks its senders before its ADSR
// channels; the sequencer ticks its mono sender). Targets join and leave while the instance is built or
// under the environment's program lock.

#include "engine/core/params/CParamOptionList.h"

#include <string>

class CMidiControllable;

// Source code of the notes a trigger sender sends.
constexpr int kMidiSourceTriggerSender = 5;

class CAdsrTriggerSender
{
public:
    virtual ~CAdsrTriggerSender() = default;
    // Targets get NoteOn and NoteOff with source kMidiSourceTriggerSender. False when the sender is full.
    virtual bool AddTarget(CMidiControllable* pTarget) = 0;
    virtual void RemoveTarget(CMidiControllable* pTarget) = 0;
    // Whether the sequence is running: started by a note and neither stopped by its key nor past the end
    // of a one-shot sequence. A looping sequence runs until its key is up.
    virtual bool IsPlaying() const = 0;
};

// The step sequencers as the ADSRs see them; sequencers are named by their container ids.
class CAdsrTriggerSenders
{
public:
    virtual ~CAdsrTriggerSenders() = default;
    // Appends a separator, then per sequencer n an entry with value = its id, short name "Seq n" and long
    // name longNamePrefix followed by n.
    virtual void FillSequencerList(CParamOptionList& list, const std::string& longNamePrefix) const = 0;
    // The sender of the sequencer with that id for the mono channels, or for voice 0..15; an id that names
    // no sequencer means the first. Null when there is none (no sequencers, no sender for that voice).
    virtual CAdsrTriggerSender* GetMonoSender(int sequencerId) = 0;
    virtual CAdsrTriggerSender* GetVoiceSender(int sequencerId, int voice) = 0;
};
