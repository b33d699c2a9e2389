#pragma once
// MIDI inputs for tests: a list of names the test sets, and Send(name, bytes) delivering a message to the
// inputs of that name that are open, as a MIDI system's thread would (here on the caller's thread), told
// apart as the real back ends do (short, long or broken). SendLoss plays an input that lost messages. An
// input taken away (Remove) leaves the list, and its open ports are gone and deliver nothing more.

#include "platform/midi/CMidiInBackEnd.h"

#include <string>
#include <vector>

class CFakeMidiInBackEnd : public CMidiInBackEnd
{
public:
    std::vector<std::string> DeviceNames() override { return m_names; }
    std::unique_ptr<CMidiInPort> Open(const std::string& name, MidiInProc proc, void* instance) override;

    void SetNames(std::vector<std::string> names) { m_names = std::move(names); }
    void Remove(const std::string& name);
    void Send(const std::string& name, const std::vector<unsigned char>& bytes, std::uint32_t timeMs);
    void SendLoss(const std::string& name, std::uint32_t timeMs);
    int OpenPorts() const { return static_cast<int>(m_ports.size()); }

private:
    class Port;
    friend class Port;
    std::vector<std::string> m_names;
    std::vector<Port*> m_ports;
};
