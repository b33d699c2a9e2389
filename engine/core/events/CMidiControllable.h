#pragma once

// Controller numbers: 0..127 are MIDI controllers, 128..135 the virtual controllers that the program
// parameters write, and MIDI_CTL_ANY the slot of an object that hears every controller (while learning).
constexpr int kMidiControllerCount = 136;
constexpr int MIDI_CTL_ANY = 136;
// Registered controller number of an object that is not registered with the controller dispatcher.
constexpr int kMidiControllerNone = -1;

// Where a note comes from.
constexpr int kMidiSourceInput = 0;        // host or editor MIDI
constexpr int kMidiSourceAllNotesOff = 1;  // release by all-notes-off (controller 123, suspend, program load)
constexpr int kMidiSourceSynchronizer = 2; // trigger notes of the tempo synchronizer

// Everything that receives notes, controller values or pitch bend: voice manager, effects, output bus,
// random sources, envelopes, sequencers, the on-screen keyboard and every parameter bound to a controller.
// Objects register with CMidiEventListener::RegisterControllable; the listener and its controller
// dispatcher call them on the audio thread, inside the block's program lock. The base answers nothing.
//
// The two fields are written only by the listener (the object's last AllNotesOff answer) and the
// dispatcher (the controller number the object is registered for).
class CMidiControllable
{
public:
    CMidiControllable() = default;
    virtual ~CMidiControllable() = default;

    // The lists of the listener and the dispatcher hold this object's address.
    CMidiControllable(const CMidiControllable&) = delete;
    CMidiControllable& operator=(const CMidiControllable&) = delete;

    // firstNote: no other note was held when this one started.
    virtual void NoteOn(int note, int velocity, bool firstNote, int source);
    // notesStillHeld with lastHeldNote and lastHeldVelocity name the newest note still held after this
    // release, so that a monophonic receiver can return to it.
    virtual void NoteOff(int note, bool notesStillHeld, int lastHeldNote, int lastHeldVelocity, int source);
    // value 0..1 (the MIDI value divided by 127).
    virtual void OnController(int controller, float value);
    // value 0..1, 0.5 (nearly) at rest.
    virtual void OnPitchBend(float value);
    // Answers true when the object silenced itself and needs no note-off per held note.
    virtual bool AllNotesOff();

    bool GetHandlesAllNotesOff() const { return m_handlesAllNotesOff; }
    void SetHandlesAllNotesOff(bool handles) { m_handlesAllNotesOff = handles; }
    int GetRegisteredController() const { return m_registeredController; }
    void SetRegisteredController(int controller) { m_registeredController = controller; }

private:
    bool m_handlesAllNotesOff = false;
    int m_registeredController = kMidiControllerNone;
};
