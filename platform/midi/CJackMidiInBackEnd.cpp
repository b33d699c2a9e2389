#include "platform/midi/CJackMidiInBackEnd.h"

#include "platform/jack/CJackClient.h"
#include "platform/midi/MidiInMessages.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <string>

namespace
{

// More inputs than a musician connects; the port names "midi in 1" and on.
constexpr int kMaxInputs = 32;

// One opened input: a port of the program's client, so that closing it removes exactly that port.
class CJackMidiInPort : public CMidiInPort, private CJackProcessor
{
public:
    CJackMidiInPort(std::shared_ptr<CJackClient> client, std::string source, MidiInProc proc, void* instance)
        : m_pClient(std::move(client)), m_source(std::move(source)), m_proc(proc), m_pInstance(instance)
    {
    }

    ~CJackMidiInPort() override
    {
        Stop();
        m_pClient->UnregisterPort(m_pPort);
    }

    // The lowest free number: a client's port names are unique.
    bool Connect()
    {
        for (int n = 1; n <= kMaxInputs && m_pPort == nullptr && !m_pClient->Gone(); ++n)
            m_pPort = m_pClient->RegisterMidiInput("midi in " + std::to_string(n));
        return m_pPort != nullptr && m_pClient->Connect(m_source, m_pClient->PortName(m_pPort));
    }

    bool Start() override
    {
        if (m_started)
            return true;
        m_startFrameTaken = false; // read by the process thread once AddProcessor has published the input
        m_started = m_pClient->AddProcessor(this, CJackClient::EStage::Input);
        return m_started;
    }

    bool Stop() override
    {
        if (m_started)
            m_pClient->RemoveProcessor(this);
        m_started = false;
        return true;
    }

    bool Gone() override { return m_pClient->Gone() || !m_pClient->PortExists(m_source); }

private:
    void Process(std::uint32_t frames) override
    {
        void* buffer = jack_port_get_buffer(m_pPort, frames);
        const jack_nframes_t periodStart = m_pClient->LastFrameTime();
        if (!m_startFrameTaken)
        {
            m_startFrame = periodStart;
            m_startFrameTaken = true;
        }
        const double msPerFrame = 1000.0 / m_pClient->RateHz();
        // Events the sources could not fit into the period are lost to this input: an error of the device.
        if (jack_midi_get_lost_event_count(buffer) > 0)
            m_proc(m_pInstance, MidiInMessage::Error, 0, MsSinceStart(periodStart, msPerFrame));
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0)
            {
                m_proc(m_pInstance, MidiInMessage::Error, 0, MsSinceStart(periodStart, msPerFrame));
                continue;
            }
            DeliverMidiBytes(m_proc, m_pInstance, event.buffer, event.size,
                             MsSinceStart(periodStart + event.time, msPerFrame));
        }
    }

    // Unsigned difference: right across the frame counter's wrap.
    std::uint32_t MsSinceStart(jack_nframes_t frame, double msPerFrame) const
    {
        return static_cast<std::uint32_t>(static_cast<jack_nframes_t>(frame - m_startFrame) * msPerFrame);
    }

    std::shared_ptr<CJackClient> m_pClient;
    std::string m_source;
    MidiInProc m_proc;
    void* m_pInstance;
    _jack_port* m_pPort = nullptr;
    bool m_started = false;
    // The input starts with the first period it runs, by the server's frame clock. Not the clock's estimate
    // at Start: on a loaded machine the server may run periods well behind it, whose messages would then
    // seem to come before the start.
    bool m_startFrameTaken = false;
    jack_nframes_t m_startFrame = 0; // process thread
};

} // namespace

std::shared_ptr<CJackClient> CJackMidiInBackEnd::Client()
{
    if (m_pClient == nullptr || m_pClient->Gone())
    {
        std::string reason;
        m_pClient = CJackClient::Acquire(reason);
    }
    return m_pClient;
}

std::vector<std::string> CJackMidiInBackEnd::DeviceNames()
{
    std::vector<std::string> names;
    if (std::shared_ptr<CJackClient> client = Client())
        for (const std::string& port : client->Ports(JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput))
            names.push_back(kPrefix + port);
    return names;
}

std::unique_ptr<CMidiInPort> CJackMidiInBackEnd::Open(const std::string& name, MidiInProc proc,
                                                      void* instance)
{
    const std::string prefix = kPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    std::shared_ptr<CJackClient> client = Client();
    if (client == nullptr)
        return nullptr;
    auto port =
        std::make_unique<CJackMidiInPort>(std::move(client), name.substr(prefix.size()), proc, instance);
    if (!port->Connect())
        return nullptr;
    return port;
}
