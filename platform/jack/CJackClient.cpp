#include "platform/jack/CJackClient.h"

#include <jack/jack.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace
{

// libjack's complaints while the program looks for a server that is not there (a few lines at each attempt,
// once a second while it waits) say nothing the caller's reason does not; they are left out then.
std::atomic<int> g_quietJack{0};

class CQuietJack
{
public:
    CQuietJack() { g_quietJack.fetch_add(1); }
    ~CQuietJack() { g_quietJack.fetch_sub(1); }
    CQuietJack(const CQuietJack&) = delete;
    CQuietJack& operator=(const CQuietJack&) = delete;
};

void PrintJackMessage(const char* text)
{
    if (g_quietJack.load() == 0)
        std::fprintf(stderr, "VirmolSolo: JACK: %s\n", text);
}

std::weak_ptr<CJackClient>& CurrentClient()
{
    static std::weak_ptr<CJackClient> s_current;
    return s_current;
}

// The connections of the audio outputs by port name, for the process's life: kept across clients.
std::mutex g_connectionsLock;
std::map<std::string, std::vector<std::string>> g_connections;

std::vector<std::string> TakeNames(const char** names)
{
    std::vector<std::string> list;
    if (names == nullptr)
        return list;
    for (const char** name = names; *name != nullptr; ++name)
        list.emplace_back(*name);
    jack_free(names);
    return list;
}

} // namespace

struct CJackClient::Callbacks
{
    static int Process(jack_nframes_t frames, void* self)
    {
        static_cast<CJackClient*>(self)->Process(frames);
        return 0;
    }
    // Only a flag: the client is a zombie now, and nothing may call libjack on it before it is closed.
    static void Shutdown(jack_status_t /*code*/, const char* /*reason*/, void* self)
    {
        static_cast<CJackClient*>(self)->m_gone.store(true, std::memory_order_release);
    }
    static int PeriodSize(jack_nframes_t frames, void* self)
    {
        static_cast<CJackClient*>(self)->m_periodFrames.store(static_cast<int>(frames),
                                                              std::memory_order_release);
        return 0;
    }
    static void Connect(jack_port_id_t /*a*/, jack_port_id_t /*b*/, int /*connected*/, void* self)
    {
        static_cast<CJackClient*>(self)->RememberConnections();
    }
    static void Latency(jack_latency_callback_mode_t mode, void* self)
    {
        if (mode == JackPlaybackLatency)
            static_cast<CJackClient*>(self)->AddLatencies();
    }
    // A name that per-thread CPU listings (top -H, /proc) show.
    static void NameThread(void* /*self*/) { pthread_setname_np(pthread_self(), "VirmolSolo jack"); }
};

std::shared_ptr<CJackClient> CJackClient::Acquire(std::string& reason)
{
    if (std::shared_ptr<CJackClient> current = CurrentClient().lock())
    {
        if (!current->Gone())
            return current;
        // libjack would free the zombie at the next open, under its holders' feet: it is closed first, and
        // its holders keep an object that answers as gone.
        current->CloseClient();
    }
    std::shared_ptr<CJackClient> client(new CJackClient);
    if (!client->Open(reason))
        return nullptr;
    CurrentClient() = client;
    return client;
}

bool CJackClient::Open(std::string& reason)
{
    static std::once_flag s_routed;
    std::call_once(s_routed,
                   []
                   {
                       jack_set_error_function(&PrintJackMessage);
                       jack_set_info_function(&PrintJackMessage);
                   });
    // A JACK client library may start a server of its own when none runs; this program never does.
    setenv("JACK_NO_START_SERVER", "1", 1);
    jack_status_t status{};
    {
        CQuietJack quiet;
        m_pClient = jack_client_open(kName, JackNoStartServer, &status);
    }
    if (m_pClient == nullptr)
    {
        reason = (status & JackServerFailed) != 0
                     ? "no JACK server is running (VirmolSolo never starts one)"
                     : "the JACK server refused the client (status " + std::to_string(status) + ")";
        return false;
    }
    // Every callback before activation, as JACK requires.
    jack_set_thread_init_callback(m_pClient, &Callbacks::NameThread, this);
    jack_set_process_callback(m_pClient, &Callbacks::Process, this);
    jack_on_info_shutdown(m_pClient, &Callbacks::Shutdown, this);
    jack_set_buffer_size_callback(m_pClient, &Callbacks::PeriodSize, this);
    jack_set_port_connect_callback(m_pClient, &Callbacks::Connect, this);
    jack_set_latency_callback(m_pClient, &Callbacks::Latency, this);
    m_rateHz.store(jack_get_sample_rate(m_pClient), std::memory_order_release);
    m_periodFrames.store(static_cast<int>(jack_get_buffer_size(m_pClient)), std::memory_order_release);
    return true;
}

CJackClient::~CJackClient()
{
    CloseClient();
}

// A live client is deactivated by the close (its ports disconnected): the ports are forgotten first, so
// that the remembered connections stay what the user had.
void CJackClient::CloseClient()
{
    if (m_pClient == nullptr)
        return;
    ForgetPorts();
    {
        // A zombie's close complains that the server is not running; that is known.
        CQuietJack quiet;
        jack_client_close(m_pClient);
    }
    m_pClient = nullptr;
    m_active = false;
}

void CJackClient::ForgetPorts()
{
    std::lock_guard<std::mutex> guard(m_portsLock);
    m_ports.clear();
}

// Process thread only, where the client is alive by definition.
std::uint32_t CJackClient::LastFrameTime() const
{
    return jack_last_frame_time(m_pClient);
}

_jack_port* CJackClient::RegisterAudioOutput(const std::string& name, int addedPeriods)
{
    return Register(name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, true, addedPeriods);
}

_jack_port* CJackClient::RegisterMidiInput(const std::string& name)
{
    return Register(name, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, false, 0);
}

_jack_port* CJackClient::Register(const std::string& name, const char* type, unsigned long flags,
                                  bool keepsConnections, int addedPeriods)
{
    if (!Usable())
        return nullptr;
    jack_port_t* port = jack_port_register(m_pClient, name.c_str(), type, flags, 0);
    if (port == nullptr)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(m_portsLock);
        m_ports.push_back(Port{port, name, keepsConnections, false, addedPeriods});
    }
    if (!m_active)
    {
        if (jack_activate(m_pClient) != 0)
        {
            UnregisterPort(port);
            return nullptr;
        }
        m_active = true;
    }
    if (addedPeriods > 0)
        jack_recompute_total_latencies(m_pClient);
    return port;
}

void CJackClient::UnregisterPort(_jack_port*& port)
{
    if (port == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(m_portsLock);
        m_ports.erase(std::remove_if(m_ports.begin(), m_ports.end(),
                                     [port](const Port& record) { return record.port == port; }),
                      m_ports.end());
    }
    if (Usable())
        jack_port_unregister(m_pClient, port);
    port = nullptr;
}

bool CJackClient::RestoreConnections(_jack_port* port)
{
    if (!Usable() || port == nullptr)
        return false;
    std::string name;
    {
        std::lock_guard<std::mutex> guard(m_portsLock);
        for (const Port& record : m_ports)
            if (record.port == port)
                name = record.name;
    }
    bool known = false;
    std::vector<std::string> others;
    {
        std::lock_guard<std::mutex> guard(g_connectionsLock);
        const auto found = g_connections.find(name);
        known = found != g_connections.end();
        if (known)
            others = found->second;
    }
    const std::string ours = jack_port_name(port);
    const bool isOutput = (jack_port_flags(port) & JackPortIsOutput) != 0;
    // A port of a server that has not come back (yet) is simply not there.
    for (const std::string& other : others)
        isOutput ? Connect(ours, other) : Connect(other, ours);
    {
        std::lock_guard<std::mutex> guard(m_portsLock);
        for (Port& record : m_ports)
            if (record.port == port)
                record.recording = record.keepsConnections;
    }
    RememberConnections();
    return known;
}

bool CJackClient::Connect(const std::string& source, const std::string& destination)
{
    if (!Usable())
        return false;
    const int result = jack_connect(m_pClient, source.c_str(), destination.c_str());
    return result == 0 || result == EEXIST;
}

bool CJackClient::PortExists(const std::string& fullName) const
{
    return Usable() && jack_port_by_name(m_pClient, fullName.c_str()) != nullptr;
}

std::string CJackClient::PortName(_jack_port* port) const
{
    return Usable() && port != nullptr ? std::string(jack_port_name(port)) : std::string();
}

std::vector<std::string> CJackClient::Connections(_jack_port* port) const
{
    if (!Usable() || port == nullptr)
        return {};
    return TakeNames(jack_port_get_connections(port));
}

std::string CJackClient::Name() const
{
    return Usable() ? std::string(jack_get_client_name(m_pClient)) : std::string(kName);
}

std::vector<std::string> CJackClient::Ports(const char* type, unsigned long flags) const
{
    if (!Usable())
        return {};
    return TakeNames(jack_get_ports(m_pClient, nullptr, type, flags));
}

bool CJackClient::AddProcessor(CJackProcessor* processor, EStage stage)
{
    if (!Usable() || processor == nullptr)
        return false;
    auto add = [processor](auto& slots)
    {
        for (auto& slot : slots)
        {
            CJackProcessor* empty = nullptr;
            if (slot.compare_exchange_strong(empty, processor, std::memory_order_seq_cst))
                return true;
        }
        return false;
    };
    return stage == EStage::Input ? add(m_inputs) : add(m_outputs);
}

void CJackClient::RemoveProcessor(CJackProcessor* processor)
{
    auto remove = [processor](auto& slots)
    {
        for (auto& slot : slots)
        {
            CJackProcessor* expected = processor;
            slot.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
        }
    };
    remove(m_inputs);
    remove(m_outputs);
    // A cycle that began before the slot was cleared may still be running the processor: its end is awaited
    // (a period at most). One that begins later finds the slot empty. Both counters and the slots are
    // sequentially consistent, so that one of the two always holds.
    const std::uint64_t begun = m_cyclesBegun.load(std::memory_order_seq_cst);
    while (m_cyclesEnded.load(std::memory_order_acquire) < begun)
        std::this_thread::yield();
}

void CJackClient::Process(std::uint32_t frames)
{
    m_cyclesBegun.fetch_add(1, std::memory_order_seq_cst);
    for (auto& slot : m_inputs)
        if (CJackProcessor* processor = slot.load(std::memory_order_seq_cst))
            processor->Process(frames);
    for (auto& slot : m_outputs)
        if (CJackProcessor* processor = slot.load(std::memory_order_seq_cst))
            processor->Process(frames);
    m_cyclesEnded.fetch_add(1, std::memory_order_release);
}

// Notification thread, after every change of the graph's connections: the server may go away at any
// moment, and then the ports cannot be asked any more.
void CJackClient::RememberConnections()
{
    std::lock_guard<std::mutex> guard(m_portsLock);
    for (const Port& record : m_ports)
    {
        if (!record.recording)
            continue;
        std::vector<std::string> others = TakeNames(jack_port_get_connections(record.port));
        std::lock_guard<std::mutex> connections(g_connectionsLock);
        g_connections[record.name] = std::move(others);
    }
}

// Notification thread: JACK has set each output's playback latency from the ports it feeds; the periods the
// holder keeps before the device sees them come on top.
void CJackClient::AddLatencies()
{
    const auto period = static_cast<jack_nframes_t>(m_periodFrames.load(std::memory_order_acquire));
    std::lock_guard<std::mutex> guard(m_portsLock);
    for (const Port& record : m_ports)
    {
        if (record.addedPeriods <= 0)
            continue;
        jack_latency_range_t range{};
        jack_port_get_latency_range(record.port, JackPlaybackLatency, &range);
        range.min += static_cast<jack_nframes_t>(record.addedPeriods) * period;
        range.max += static_cast<jack_nframes_t>(record.addedPeriods) * period;
        jack_port_set_latency_range(record.port, JackPlaybackLatency, &range);
    }
}
