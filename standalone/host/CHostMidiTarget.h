#pragma once
// Where the MIDI system hands the short messages of its inputs (the engine proxy, which the application
// connects to it).
//
// Called on the MIDI inputs' threads (a JACK process thread among them): it may neither wait nor allocate.

#include "standalone/host/HostMidiRecord.h"

class CHostMidiTarget
{
public:
    virtual ~CHostMidiTarget() = default;

    virtual void AddMidiEvent(const HostMidiRecord& record) = 0;
};
