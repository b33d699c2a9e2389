#pragma once
// MIDI inputs from JACK MIDI: the MIDI output ports of the running server, named "JACK: <client>:<port>"
// (JACK's own names, the same from run to run). A server is never started: without one there are no inputs.
// Each opened input is a client "VirmolSolo" of its own with an input port "in" connected to the source;
// closing removes it.
//
// Time stamps come from the server's frame clock (the event's frame within its period), so they keep the
// spacing the source played however late the process thread was woken. The process thread only packs the
// bytes and calls the host: short messages, long ones and errors (broken or lost events) by their kind.
// Main thread for everything else.

#include "platform/midi/CMidiInBackEnd.h"

class CJackMidiInBackEnd : public CMidiInBackEnd
{
public:
    static constexpr const char* kPrefix = "JACK: ";

    std::vector<std::string> DeviceNames() override;
    std::unique_ptr<CMidiInPort> Open(const std::string& name, MidiInProc proc, void* instance) override;
};
