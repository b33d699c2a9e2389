#pragma once

#include "engine/core/events/CAllNotesOffFade.h"
#include "engine/core/events/CEventQueue.h"
#include "engine/core/events/CMidiControllableList.h"
#include "platform/vst/VstAbi.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CModuleEnv;
class CMidiControllable;
class CMidiControllerEventDispatcher;

// The MIDI input of one instance, a service of the environment. The host's events (processEvents) and the
// editor's notes (SendNoteOn / SendNoteOff) meet in one event ring, editor notes first; during the block
// DispatchEvents hands every event that has come due to its receivers: notes through the held-note list to
// the note listeners, pitch bend to the pitch-bend listeners, controller values to the controller
// dispatcher (which passes them on every 10 ticks). Controller 123 (all notes off) first lets the sound fall
// silent over a few milliseconds (CAllNotesOffFade), holding back the events after it, and then resets the
// notes; a sound already silent resets at once.
//
// Threads: ProcessEvents, MergeQueuedEvents and DispatchEvents run on the audio thread (the last two
// inside the block's program lock); SendNoteOn / SendNoteOff on the GUI thread, through the editor queue
// and its own lock. Registration and AllNotesOff take the program lock, so a change from another thread
// waits for the end of a block: the editor registers nothing, it reads the sounding notes the dispatch
// publishes (IsNoteSounding).
//
// Overload: notes always find room in the ring. Once it is down to kNoteReserve free places, a controller
// or pitch-bend message takes the place of the newest queued message of the same status and number (its
// value wins, as the dispatcher would coalesce it anyway), and only one with nothing to join is dropped.
//
// Timing: an event is due once the frames delivered in its block reach its deltaFrames. Events still in
// the ring when the next block starts (a host that sends times at or beyond the block's end) are kept and
// become due at the start of that block, so no note-off is lost.
class CMidiEventListener
{
public:
    // Registration mask bits.
    static constexpr int kRegisterNotes = 1;
    static constexpr int kRegisterController = 2;
    static constexpr int kRegisterPitchBend = 4;

    static constexpr int kRingCapacity = 1024;
    static constexpr int kEditorQueueCapacity = 128;
    // Places of the ring that only notes (and all-notes-off) may take.
    static constexpr int kNoteReserve = 256;
    // Held notes kept for legato and all-notes-off. One entry per MIDI key (the same key held twice counts
    // twice), so every distinct key that sounds can always be released.
    static constexpr int kMaxHeldNotes = 128;
    // Next event time while the ring is empty.
    static constexpr int kNoEventTime = 1000000000;

    explicit CMidiEventListener(CModuleEnv* pEnv);
    virtual ~CMidiEventListener();

    CMidiEventListener(const CMidiEventListener&) = delete;
    CMidiEventListener& operator=(const CMidiEventListener&) = delete;

    // Host events for the next block; called before processReplacing, possibly several times. Answers 1.
    int ProcessEvents(const vst::VstEvents* pEvents);
    // Start of every block: takes in the editor's notes unless ProcessEvents did so for this block.
    void MergeQueuedEvents();
    // frames more have been delivered to the host; dispatches what has come due.
    void DispatchEvents(int frames);

    // GUI thread: a note of the computer or on-screen keyboard (in a mirror, handed to its sink instead).
    void SendNoteOn(int note, int velocity);
    void SendNoteOff(int note);

    // mask: kRegisterNotes, kRegisterController (for controller, any value outside 0..135 meaning
    // MIDI_CTL_ANY), kRegisterPitchBend, or several of them.
    void RegisterControllable(CMidiControllable* pObject, int mask, int controller);
    void UnregisterControllable(CMidiControllable* pObject, int mask);

    // Every note listener is asked to silence itself; those that cannot hear the held notes released
    // newest first (source kMidiSourceAllNotesOff). At once: a fall that controller 123 began ends with it.
    void AllNotesOff();
    // The output bus applies it to every tick it finishes.
    CAllNotesOffFade& GetAllNotesOffFade() { return m_allNotesOffFade; }
    // Host suspend: releases every note. Host resume: forgets the events not yet dispatched, on the audio
    // thread when it next takes in events (the ring is the audio thread's: a host may resume while events
    // still arrive).
    void Suspend();
    void Resume();

    CMidiControllerEventDispatcher* GetControllerDispatcher() { return m_pDispatcher.get(); }
    const CMidiControllableList& GetNoteListeners() const { return m_noteListeners; }
    const CMidiControllableList& GetPitchBendListeners() const { return m_pitchBendListeners; }
    int GetHeldNoteCount() const { return m_heldCount; }
    // The notes dispatched as playing, for the editor's keyboard: set at a note-on, cleared at its note-off
    // and at all-notes-off, counted at every change. Written by the dispatch, read on any thread.
    bool IsNoteSounding(int note) const
    {
        return note >= 0 && note < kNoteCount && m_sounding[note].load(std::memory_order_relaxed);
    }
    unsigned GetSoundingChangeCount() const { return m_soundingChanges.load(std::memory_order_acquire); }
    int GetHeldNote(int index) const { return index >= 0 && index < m_heldCount ? m_heldNotes[index] : 0; }
    int GetPendingEventCount() const { return m_ring.GetCount(); }
    unsigned GetDroppedHostEvents() const { return m_ring.GetDroppedCount() + m_droppedControllerEvents; }
    // Controller and pitch-bend messages that took the place of an earlier one of the same number.
    unsigned GetCoalescedEvents() const { return m_coalescedEvents; }
    unsigned GetDroppedEditorNotes() const { return m_editorQueue.GetDroppedCount(); }

private:
    void StartBlock();
    // Audio thread: the reset Resume asked for, before anything else touches the ring.
    void ApplyRequestedReset();
    void MoveEditorQueueToRing();
    void PushToRing(const vst::VstMidiEvent& event);
    // A controller or pitch-bend message joins the newest queued one of its status and number; false when
    // there is none.
    bool CoalesceIntoRing(const vst::VstMidiEvent& event);
    void QueueEditorEvent(const vst::VstMidiEvent& event);
    static bool IsDispatchedStatus(const vst::VstEvent& event);
    int NextEventTime();
    void Dispatch(const vst::VstMidiEvent& event);
    void DispatchNoteOn(int note, int velocity);
    void DispatchNoteOff(int note);
    void DispatchController(int controller, int value);
    // Controller 123: the reset, after a fall to silence unless the sound is silent already.
    void StartAllNotesOff(int value);
    // The reset of controller 123 once its fall has reached silence; false while it still falls (the events
    // after it wait).
    bool FinishAllNotesOffWhenSilent();
    void ResetAllNotes();
    void DispatchPitchBend(int lsb, int msb);
    void SendNoteOffToAll(int note, int source);
    void MarkSounding(int note, bool sounding);
    void LogOverflowOnce(bool& logged, const char* text);

    int m_blockPosition = 0;
    CEventQueue m_ring{kRingCapacity};
    CEventQueue m_editorQueue{kEditorQueueCapacity};
    bool m_eventsMerged = false;
    std::atomic<bool> m_resetRequested{false};
    bool m_ringOverflowLogged = false;
    unsigned m_coalescedEvents = 0;
    unsigned m_droppedControllerEvents = 0;
    bool m_editorOverflowLogged = false;
    CModuleEnv* m_pEnv;
    CMidiControllableList m_noteListeners;
    CMidiControllableList m_pitchBendListeners;
    std::unique_ptr<CMidiControllerEventDispatcher> m_pDispatcher;
    std::uint8_t m_heldNotes[kMaxHeldNotes] = {};
    std::uint8_t m_heldVelocities[kMaxHeldNotes] = {};
    int m_heldCount = 0;
    static constexpr int kNoteCount = 128;
    std::atomic<bool> m_sounding[kNoteCount] = {};
    std::atomic<unsigned> m_soundingChanges{0};
    CAllNotesOffFade m_allNotesOffFade;
    // Controller 123's value, passed on once its reset is done.
    int m_allNotesOffValue = 0;
};
