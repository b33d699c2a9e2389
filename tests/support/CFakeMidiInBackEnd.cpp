/*
 * Each port adds itself to m_ports when built and takes itself out when destroyed, so the back end
 * reaches ports by plain pointer while the caller of Open owns them, and the back end must outlive
 * them. Send, SendLoss and Remove walk that list by name, and the port's started and gone flags
 * decide whether its proc is called.
 */
#include "support/CFakeMidiInBackEnd.h"

#include "platform/midi/MidiInMessages.h"

#include <algorithm>

class CFakeMidiInBackEnd::Port : public CMidiInPort
{
public:
    Port(CFakeMidiInBackEnd& owner, std::string name, MidiInProc proc, void* instance)
        : m_owner(owner), m_name(std::move(name)), m_proc(proc), m_pInstance(instance)
    {
        m_owner.m_ports.push_back(this);
    }
    ~Port() override
    {
        auto& ports = m_owner.m_ports;
        ports.erase(std::remove(ports.begin(), ports.end(), this), ports.end());
    }
    // A gone port refuses to start and stays stopped, since nothing here clears m_gone.
    bool Start() override { return m_started = !m_gone; }
    bool Stop() override
    {
        m_started = false;
        return true;
    }
    bool Gone() override { return m_gone; }
    void TakeAway() { m_gone = true; }
    void Deliver(const std::vector<unsigned char>& bytes, std::uint32_t timeMs)
    {
        if (m_started && !m_gone)
            DeliverMidiBytes(m_proc, m_pInstance, bytes.data(), bytes.size(), timeMs);
    }
    void DeliverLoss(std::uint32_t timeMs)
    {
        if (m_started && !m_gone)
            m_proc(m_pInstance, MidiInMessage::Error, 0, timeMs);
    }
    const std::string& Name() const { return m_name; }

private:
    CFakeMidiInBackEnd& m_owner;
    std::string m_name;
    MidiInProc m_proc;
    void* m_pInstance;
    bool m_started = false;
    bool m_gone = false;
};

// Opening one name twice gives two ports, and both receive what is sent to it.
std::unique_ptr<CMidiInPort> CFakeMidiInBackEnd::Open(const std::string& name, MidiInProc proc,
                                                      void* instance)
{
    if (std::find(m_names.begin(), m_names.end(), name) == m_names.end())
        return nullptr;
    return std::make_unique<Port>(*this, name, proc, instance);
}

void CFakeMidiInBackEnd::SendLoss(const std::string& name, std::uint32_t timeMs)
{
    for (Port* port : m_ports)
        if (port->Name() == name)
            port->DeliverLoss(timeMs);
}

void CFakeMidiInBackEnd::Send(const std::string& name, const std::vector<unsigned char>& bytes,
                              std::uint32_t timeMs)
{
    // The proc runs inside this loop, so it must not open or close ports, which would change
    // m_ports during the walk.
    for (Port* port : m_ports)
        if (port->Name() == name)
            port->Deliver(bytes, timeMs);
}

void CFakeMidiInBackEnd::Remove(const std::string& name)
{
    // Gone ports stay in m_ports until their owners destroy them, so OpenPorts still counts them.
    m_names.erase(std::remove(m_names.begin(), m_names.end(), name), m_names.end());
    for (Port* port : m_ports)
        if (port->Name() == name)
            port->TakeAway();
}
