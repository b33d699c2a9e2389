#pragma once
// MIDI inputs from JACK MIDI: the MIDI output ports of the running server, named "JACK: <client>:<port>"
// (JACK's own names, the same from run to run). A server is never started: without one there are no inputs.
// Each opened input is an input port "midi in <n>" of the program's JACK client "VirmolSolo" (CJackClient,
// shared with the JACK audio driver), connected to the source; closing removes the port. The back end keeps
// the client from its first listing while the server stays, so that looking for a source now and then does
// not open and close clients; Release lets go of it.
//
// An input is gone (CMidiInPort::Gone) once its source port or the server went away. Time stamps come from
// the server's frame clock (the event's frame within its period, from the first period the input runs), so
// they keep the spacing the source played however late the process thread was woken. The process thread
// only packs the bytes and calls the host, in each period before the audio driver asks for its block: short
// messages, long ones and errors (broken or lost events) by their kind. Main thread for everything else.

#include "platform/midi/CMidiInBackEnd.h"

class CJackClient;

class CJackMidiInBackEnd : public CMidiInBackEnd
{
public:
    static constexpr const char* kPrefix = "JACK: ";

    std::vector<std::string> DeviceNames() override;
    std::unique_ptr<CMidiInPort> Open(const std::string& name, MidiInProc proc, void* instance) override;
    void Release() override { m_pClient.reset(); }

private:
    // The kept client, or a new one when it is gone; null without a server.
    std::shared_ptr<CJackClient> Client();

    std::shared_ptr<CJackClient> m_pClient;
};
