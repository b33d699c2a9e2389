#pragma once
// Holds note-on and note-off messages back for a settable number of milliseconds and then hands them to its
// listeners, in arrival order. Every message that leaves it carries kMidiSourceNoteDelay. Each per-voice
// ADSR channel owns one for its "Delay".
//
// Audio thread only: the scheduler ticks it inside the block and notes come from the block's MIDI dispatch.
// Pending messages sit in a fixed pool allocated at construction; when it is full a message is dropped
// (logged once, counted), so nothing is allocated while notes play. The clock counts in 64 bits. The
// destructor takes the delay out of the scheduler (under the scheduler's guard, the program lock).

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/CMidiControllableList.h"
#include "engine/core/events/CSchedulable.h"

#include <cstdint>

class CModuleEnv;

// Source code of the notes a note delay releases.
constexpr int kMidiSourceNoteDelay = 4;

class CMidiNoteDelay : public CMidiControllable, public CSchedulable
{
public:
    // Pending messages per delay; an ADSR channel holds at most a note on and a note off at a time.
    static constexpr int kPoolSize = 64;

    // rateCode: the scheduler list that ticks it (kSchedRateNone: not scheduled). forwardAllNotesOff:
    // whether AllNotesOff reaches the listeners.
    CMidiNoteDelay(CModuleEnv* pEnv, int rateCode, bool forwardAllNotesOff);
    ~CMidiNoteDelay() override;

    // At most CMidiControllableList::kCapacity listeners.
    void AddListener(CMidiControllable* pListener);
    // Milliseconds (negative counts as 0); applies to the messages passed in from now on.
    void SetDelay(int delayMs) { m_delayMs = delayMs > 0 ? delayMs : 0; }
    int GetDelay() const { return m_delayMs; }

    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    void NoteOff(int note, bool notesStillHeld, int lastHeldNote, int lastHeldVelocity, int source) override;
    // Forwards when asked to, then drops every pending message. Returns true.
    bool AllNotesOff() override;
    void Tick(int rateCode) override;

    std::int64_t GetNowMs() const { return m_nowMs; }
    int GetPendingCount() const { return m_pendingCount; }
    unsigned GetDroppedCount() const { return m_droppedCount; }

private:
    static constexpr int kKindNoteOn = 0;
    static constexpr int kKindNoteOff = 1;

    struct Node
    {
        Node* pNext;
        std::int64_t dueMs;
        int kind;
        std::uint8_t note;
        // Note on: 0, velocity, first-note flag. Note off: last held note, its velocity, notes-held flag.
        std::uint8_t second;
        std::uint8_t third;
        std::uint8_t fourth;
        std::uint8_t source;
    };

    void Queue(int kind, int note, int second, int third, int fourth, int source);
    void Release(const Node& node);
    void ReleaseFront();
    void DropAll();

    CModuleEnv* m_pEnv;
    std::int64_t m_nowMs = 0;
    int m_delayMs = 0;
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    Node* m_pFree = nullptr;
    int m_pendingCount = 0;
    unsigned m_droppedCount = 0;
    bool m_forwardAllNotesOff;
    CMidiControllableList m_listeners;
    Node m_pool[kPoolSize];
};
