#pragma once
// The host's calls to the MIDI inputs of the process-wide back end: JACK MIDI (CJackMidiInBackEnd) and the
// ALSA sequencer (CRtMidiInBackEnd) unless a test has installed its own. Main thread; the callbacks arrive on
// the back end's threads.

#include "platform/midi/CMidiInBackEnd.h"

constexpr int kMidiInOk = 0;
constexpr int kMidiInBadDeviceId = 2;
constexpr int kMidiInInvalidHandle = 5;
constexpr int kMidiInNotOpened = 6;
constexpr int kMidiInBadParameter = 11;

using MidiInHandle = CMidiInPort*;

int MidiInGetNumDevs();
// The name of input id, or false when id is not an input present.
bool MidiInGetDevName(int id, std::string& name);
// The names of all inputs present, in id order (one listing).
std::vector<std::string> MidiInGetDevNames();
// Opens input id with its callback; *handle is the open input until MidiInClose.
int MidiInOpen(MidiInHandle* handle, int id, MidiInProc proc, void* instance);
int MidiInStart(MidiInHandle handle);
int MidiInStop(MidiInHandle handle);
int MidiInClose(MidiInHandle handle);
// True once the open input can deliver nothing more (its source or its MIDI system went away).
bool MidiInIsGone(MidiInHandle handle);
// Lets go of what the MIDI systems keep between listings (the JACK client); open inputs keep theirs.
void MidiInReleaseSystems();

// Replaces the process's back end (null: the real one again). The caller keeps ownership.
void SetMidiInBackEndForTests(CMidiInBackEnd* backEnd);
