#include "platform/midi/CJackMidiInBackEnd.h"

#include "platform/midi/MidiInMessages.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{

jack_client_t* OpenClient(const char* name)
{
    // A JACK client library may start a server of its own when none runs; this program never does.
    setenv("JACK_NO_START_SERVER", "1", 1);
    jack_status_t status{};
    return jack_client_open(name, JackNoStartServer, &status);
}

// One opened input: a client of its own, so that closing it removes exactly its port.
class CJackMidiInPort : public CMidiInPort
{
public:
    CJackMidiInPort(jack_client_t* client, MidiInProc proc, void* instance)
        : m_pClient(client), m_proc(proc), m_pInstance(instance)
    {
    }

    ~CJackMidiInPort() override
    {
        Stop();
        jack_deactivate(m_pClient);
        jack_client_close(m_pClient);
    }

    bool Connect(const std::string& source)
    {
        m_pPort = jack_port_register(m_pClient, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (m_pPort == nullptr || jack_set_process_callback(m_pClient, &CJackMidiInPort::Process, this) != 0)
            return false;
        jack_on_shutdown(m_pClient, &CJackMidiInPort::ServerGone, this);
        return jack_activate(m_pClient) == 0 &&
               jack_connect(m_pClient, source.c_str(), jack_port_name(m_pPort)) == 0;
    }

    bool Start() override
    {
        if (m_serverGone.load(std::memory_order_acquire))
            return false;
        m_startFrame.store(jack_frame_time(m_pClient), std::memory_order_relaxed);
        m_started.store(true, std::memory_order_seq_cst);
        return true;
    }

    bool Stop() override
    {
        m_started.store(false, std::memory_order_seq_cst);
        // A period that passed the started test before the store is still being delivered: wait for it
        // (one period at most).
        while (m_inProcess.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
        return true;
    }

private:
    static void ServerGone(void* user)
    {
        static_cast<CJackMidiInPort*>(user)->m_serverGone.store(true, std::memory_order_release);
    }

    static int Process(jack_nframes_t frames, void* user)
    {
        auto* self = static_cast<CJackMidiInPort*>(user);
        self->m_inProcess.fetch_add(1, std::memory_order_seq_cst);
        if (self->m_started.load(std::memory_order_seq_cst))
            self->Deliver(frames);
        self->m_inProcess.fetch_sub(1, std::memory_order_seq_cst);
        return 0;
    }

    void Deliver(jack_nframes_t frames)
    {
        void* buffer = jack_port_get_buffer(m_pPort, frames);
        const jack_nframes_t periodStart = jack_last_frame_time(m_pClient);
        const double msPerFrame = 1000.0 / jack_get_sample_rate(m_pClient);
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

    // Unsigned difference: right across the frame counter's wrap. Start reads an estimate of the current
    // frame, which may lie a little past an event of the period running then: such an event counts as at
    // the start.
    std::uint32_t MsSinceStart(jack_nframes_t frame, double msPerFrame) const
    {
        jack_nframes_t sinceStart = frame - m_startFrame.load(std::memory_order_relaxed);
        if (sinceStart > 0x80000000u)
            sinceStart = 0;
        return static_cast<std::uint32_t>(sinceStart * msPerFrame);
    }

    jack_client_t* m_pClient;
    jack_port_t* m_pPort = nullptr;
    MidiInProc m_proc;
    void* m_pInstance;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_serverGone{false};
    std::atomic<int> m_inProcess{0};
    std::atomic<jack_nframes_t> m_startFrame{0};
};

} // namespace

// A client only for the time of the listing: one kept open would outlive a server that went away, and a
// new server is found at the next listing.
std::vector<std::string> CJackMidiInBackEnd::DeviceNames()
{
    std::vector<std::string> names;
    jack_client_t* lister = OpenClient("VirmolSoloList");
    if (lister == nullptr)
        return names;
    if (const char** ports = jack_get_ports(lister, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput))
    {
        for (const char** port = ports; *port != nullptr; ++port)
            names.push_back(kPrefix + std::string(*port));
        jack_free(ports);
    }
    jack_client_close(lister);
    return names;
}

std::unique_ptr<CMidiInPort> CJackMidiInBackEnd::Open(const std::string& name, MidiInProc proc,
                                                      void* instance)
{
    const std::string prefix = kPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    jack_client_t* client = OpenClient(kMidiClientName);
    if (client == nullptr)
        return nullptr;
    auto port = std::make_unique<CJackMidiInPort>(client, proc, instance);
    if (!port->Connect(name.substr(prefix.size())))
        return nullptr;
    return port;
}
