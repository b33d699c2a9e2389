#pragma once

// The state and fade-out listeners a voice and its manager implement come with the channel interfaces.
#include "engine/dsp/CVoiceChannels.h"

#include <cstdint>

// States of a voice.
constexpr int CHANNEL_FREE = 0;     // silent, may be allocated
constexpr int CHANNEL_PLAYING = 1;  // key held
constexpr int CHANNEL_RELEASED = 2; // key up, sound still running

// One voice as the voice manager sees it: the note it plays, its state and its link in the manager's list
// of active voices. The base does nothing on its own; it also serves the manager as the head of its active
// list. Owned by CChannelMgr; all calls come from the audio thread or, under the environment's program
// lock, from the thread that changes the voice count or the wiring.
class CChannel
{
public:
    CChannel() = default;
    virtual ~CChannel() = default;

    CChannel(const CChannel&) = delete;
    CChannel& operator=(const CChannel&) = delete;

    // previousNote: the note of the last note-on of any voice (the start of a glide); 0 for none.
    virtual void NoteOn(int note, int velocity, bool firstNote, int source, int previousNote);
    // notesStillHeld with heldNote and heldVelocity name the newest key still held (single-voice legato).
    virtual void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source);
    // Silences the voice at once and frees it; true when it did.
    virtual bool Reset();
    // Whether the pitch wheel acts on this voice.
    virtual void SetActive(bool active);
    // Renders one tick (audio thread, for the voices of the active list only).
    virtual void Process();
    // The most voices that render together.
    static constexpr int kGroupSize = 4;
    // Renders the ticks of voices that follow each other in the active list (pVoices[0] is this voice,
    // count at most kGroupSize) together, with the result of Process on each, one after the other. Returns
    // how many of them, from the first, it rendered; 0 (nothing rendered) where the voice cannot.
    virtual int ProcessGroup(CChannel* const* /*pVoices*/, int /*count*/) { return 0; }

    int GetNote() const { return m_note; }
    void SetNote(int note) { m_note = static_cast<std::int8_t>(note); }
    int GetState() const { return m_state; }
    int GetPreviousState() const { return m_previousState; }
    bool IsFree() const { return m_state == CHANNEL_FREE; }
    bool IsPlaying() const { return m_state == CHANNEL_PLAYING; }
    // Remembers the old state as the previous state, so the voice can tell whether it was sounding.
    void ChangeState(int state)
    {
        m_previousState = m_state;
        m_state = state;
    }

    CChannel* GetNext() const { return m_pNext; }
    void SetNext(CChannel* pNext) { m_pNext = pNext; }

private:
    std::int8_t m_note = 0;
    int m_state = CHANNEL_FREE;
    int m_previousState = CHANNEL_FREE;
    CChannel* m_pNext = nullptr;
};
