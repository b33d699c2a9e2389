#pragma once
// MIDI inputs over RtMidi: the output ports of JACK MIDI (when a server runs; none is ever started) and of
// the ALSA sequencer, named "JACK: <client>:<port>" and "ALSA: <client>:<port>". The sequencer's client and
// port numbers are left out of the names: they change from one run to the next, the names do not.
// Each opened input is a client "VirmolSolo" of its own with one input port connected to the source; closing
// removes the port. Main thread.

#include "platform/midi/CMidiInBackEnd.h"

#include <memory>

class RtMidiIn;

class CRtMidiInBackEnd : public CMidiInBackEnd
{
public:
    static constexpr const char* kClientName = "VirmolSolo";

    CRtMidiInBackEnd();
    ~CRtMidiInBackEnd() override;

    std::vector<std::string> DeviceNames() override;
    std::unique_ptr<CMidiInPort> Open(const std::string& name, MidiInProc proc, void* instance) override;

    // An ALSA port name as RtMidi gives it ("client:port 20:0") without the numbers.
    static std::string StableAlsaName(const std::string& rtMidiName);

private:
    RtMidiIn* Lister(int system);

    std::unique_ptr<RtMidiIn> m_pListers[2]; // JACK, ALSA; created at first use
};
