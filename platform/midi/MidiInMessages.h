#pragma once
// What the bytes of one received MIDI message are to the host, shared by every back end (and the tests'
// fake one), so that each input tells short, long and broken messages apart the same way. Real-time safe:
// no allocation, no lock; the JACK process thread calls DeliverMidiBytes.

#include "platform/midi/CMidiInBackEnd.h"

#include <cstddef>
#include <cstdint>

// A short message: a status byte followed by as many data bytes (below 0x80) as that status takes. A
// message that starts a system-exclusive message (0xF0) or ends one (0xF7) is long. Anything else (no
// bytes, a data byte first, too few or too many bytes, a status byte among the data) is an error: a back
// end never delivers running status.
MidiInMessage ClassifyMidiBytes(const unsigned char* bytes, std::size_t size);

// Calls proc with the message the bytes make: a short one packed status first, a long or broken one by its
// kind and length.
void DeliverMidiBytes(MidiInProc proc, void* instance, const unsigned char* bytes, std::size_t size,
                      std::uint32_t timeMs);
