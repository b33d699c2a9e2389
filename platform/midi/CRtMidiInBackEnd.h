#pragma once
// MIDI inputs from the ALSA sequencer through RtMidi, named "ALSA: <client>:<port>". The sequencer's client
// and port numbers are left out of the names: they change from one run to the next, the names do not.
// Each opened input is a sequencer client "VirmolSolo" of its own, connected to the source; closing removes
// it. A machine without a sequencer has no inputs here. Main thread; messages arrive on RtMidi's reader
// thread.

#include "platform/midi/CMidiInBackEnd.h"

#include <memory>

class RtMidiIn;

class CRtMidiInBackEnd : public CMidiInBackEnd
{
public:
    static constexpr const char* kPrefix = "ALSA: ";

    CRtMidiInBackEnd();
    ~CRtMidiInBackEnd() override;

    std::vector<std::string> DeviceNames() override;
    std::unique_ptr<CMidiInPort> Open(const std::string& name, MidiInProc proc, void* instance) override;

    // An ALSA port name as RtMidi gives it ("client:port 20:0") without the numbers.
    static std::string StableAlsaName(const std::string& rtMidiName);

private:
    std::unique_ptr<RtMidiIn> m_pLister; // created when first needed
};
