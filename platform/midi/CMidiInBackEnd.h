#pragma once
// MIDI inputs as the standalone host uses them: a count, a name per input, an input opened with a callback,
// started, stopped and closed. A back end lists the inputs of one MIDI system (CJackMidiInBackEnd,
// CRtMidiInBackEnd for the ALSA sequencer; tests have a fake one); the free MidiIn* functions reach the
// process's back end.
//
// Names are stable from one run to the next (the host stores them in its settings), so an input id is only
// a position in the list of the moment: opening looks the input up again by its name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The name under which the program's inputs appear in the MIDI systems.
constexpr const char* kMidiClientName = "VirmolSolo";

// What a MidiInProc is told; param2 is always the time in ms since the input started.
enum class MidiInMessage
{
    Data,     // a short message: param1 = status | data1 << 8 | data2 << 16
    LongData, // a system-exclusive message (or a piece of one), not passed on: param1 = its length in bytes
    Error,    // a message the input got wrong (param1 = its length in bytes), or messages the input lost
              // (param1 = 0)
};

// The input's callback. It may run on a real-time thread (the JACK process thread): it must return quickly
// and neither allocate nor log.
using MidiInProc = void (*)(void* instance, MidiInMessage message, std::uint32_t param1,
                            std::uint32_t param2);

// An opened input. Created stopped; destroying it closes it (its port disappears).
class CMidiInPort
{
public:
    virtual ~CMidiInPort() = default;
    virtual bool Start() = 0;
    // Returns once no callback of this input runs or will run until the next Start.
    virtual bool Stop() = 0;
    // True once the input can deliver nothing more: its source or its whole MIDI system went away. It is
    // then to be closed; its name opens again once it is listed again.
    virtual bool Gone() { return false; }
};

class CMidiInBackEnd
{
public:
    virtual ~CMidiInBackEnd() = default;
    // The names of the inputs present now, in the system's order.
    virtual std::vector<std::string> DeviceNames() = 0;
    // Opens the input of that name; null when it is gone or cannot be opened.
    virtual std::unique_ptr<CMidiInPort> Open(const std::string& name, MidiInProc proc, void* instance) = 0;
    // Lets go of what the back end keeps between listings (a client of its MIDI system). Inputs still open
    // keep what they need.
    virtual void Release() {}
};
