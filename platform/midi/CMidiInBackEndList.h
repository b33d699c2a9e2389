#pragma once
// Several MIDI systems offered as one: the inputs of each back end in turn (JACK MIDI first, then the ALSA
// sequencer, for the program). Names carry their system's prefix, so each name opens in its own system.

#include "platform/midi/CMidiInBackEnd.h"

class CMidiInBackEndList : public CMidiInBackEnd
{
public:
    explicit CMidiInBackEndList(std::vector<std::unique_ptr<CMidiInBackEnd>> backEnds);

    std::vector<std::string> DeviceNames() override;
    std::unique_ptr<CMidiInPort> Open(const std::string& name, MidiInProc proc, void* instance) override;
    void Release() override;

private:
    std::vector<std::unique_ptr<CMidiInBackEnd>> m_backEnds;
};
