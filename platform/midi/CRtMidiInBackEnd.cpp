#include "platform/midi/CRtMidiInBackEnd.h"

#include "platform/midi/MidiInMessages.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{

void IgnoreAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                     const char* /*format*/, ...)
{
}

// Whether the machine has an ALSA sequencer, asked once with the library's own complaint left out: without
// one, this one line says so, where RtMidi and the library would print their errors at every listing.
bool SequencerPresent()
{
    static const bool s_present = []
    {
        snd_lib_error_set_handler(&IgnoreAlsaError);
        snd_seq_t* sequencer = nullptr;
        const int error = snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_INPUT, 0);
        snd_lib_error_set_handler(nullptr);
        if (error < 0)
        {
            std::fprintf(stderr, "VirmolSolo: no ALSA sequencer (%s): no ALSA MIDI inputs\n",
                         snd_strerror(error));
            return false;
        }
        snd_seq_close(sequencer);
        return true;
    }();
    return s_present;
}

// RtMidi's errors as one line each, and no exceptions: callers check what they asked for.
void ReportRtMidiError(RtMidiError::Type type, const std::string& text, void* /*user*/)
{
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        std::fprintf(stderr, "VirmolSolo: ALSA sequencer: %s\n", text.c_str());
}

std::unique_ptr<RtMidiIn> MakeClient()
{
    if (!SequencerPresent())
        return nullptr;
    try
    {
        auto client = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kMidiClientName);
        if (client->getCurrentApi() != RtMidi::LINUX_ALSA)
            return nullptr;
        client->setErrorCallback(&ReportRtMidiError, nullptr);
        return client;
    }
    catch (const RtMidiError&)
    {
        return nullptr; // the sequencer refused a client
    }
}

// One opened input. RtMidi calls OnMessage and OnError on its reader thread; those paths only pack the
// bytes and call the host. System-exclusive messages are let through, so that the host hears of them;
// clock and active sensing stay filtered out, as RtMidi does by default.
class CRtMidiInPort : public CMidiInPort
{
public:
    CRtMidiInPort(std::unique_ptr<RtMidiIn> client, MidiInProc proc, void* instance)
        : m_pClient(std::move(client)), m_proc(proc), m_pInstance(instance)
    {
        m_pClient->ignoreTypes(false, true, true);
        // Takes over from the client's ReportRtMidiError, which it calls too: the input's errors are both
        // logged and counted.
        m_pClient->setErrorCallback(&CRtMidiInPort::OnError, this);
        m_pClient->setCallback(&CRtMidiInPort::OnMessage, this);
    }

    ~CRtMidiInPort() override
    {
        Stop();
        m_pClient->cancelCallback();
        m_pClient->closePort();
    }

    bool Start() override
    {
        m_startNs.store(NowNs(), std::memory_order_relaxed);
        m_started.store(true, std::memory_order_release);
        return true;
    }

    bool Stop() override
    {
        m_started.store(false, std::memory_order_seq_cst);
        // A message that passed the started test before the store is still being delivered: wait for it
        // (bounded by that one call into the host).
        while (m_inCallback.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
        return true;
    }

private:
    static std::int64_t NowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    static void OnMessage(double /*deltaSeconds*/, std::vector<unsigned char>* message, void* user)
    {
        auto* self = static_cast<CRtMidiInPort*>(user);
        self->m_inCallback.fetch_add(1, std::memory_order_seq_cst);
        if (self->m_started.load(std::memory_order_seq_cst) && message != nullptr)
            DeliverMidiBytes(self->m_proc, self->m_pInstance, message->data(), message->size(),
                             self->MsSinceStart());
        self->m_inCallback.fetch_sub(1, std::memory_order_seq_cst);
    }

    // The sequencer's reader failed (an overrun of its buffer, an event it could not decode): messages of
    // this input were lost. RtMidi has already made its text; an error is no path of the messages.
    static void OnError(RtMidiError::Type type, const std::string& text, void* user)
    {
        ReportRtMidiError(type, text, nullptr);
        auto* self = static_cast<CRtMidiInPort*>(user);
        self->m_inCallback.fetch_add(1, std::memory_order_seq_cst);
        if (self->m_started.load(std::memory_order_seq_cst))
            self->m_proc(self->m_pInstance, MidiInMessage::Error, 0, self->MsSinceStart());
        self->m_inCallback.fetch_sub(1, std::memory_order_seq_cst);
    }

    std::uint32_t MsSinceStart() const
    {
        return static_cast<std::uint32_t>((NowNs() - m_startNs.load(std::memory_order_relaxed)) / 1000000);
    }

    std::unique_ptr<RtMidiIn> m_pClient;
    MidiInProc m_proc;
    void* m_pInstance;
    std::atomic<bool> m_started{false};
    std::atomic<int> m_inCallback{0};
    std::atomic<std::int64_t> m_startNs{0};
};

} // namespace

CRtMidiInBackEnd::CRtMidiInBackEnd() = default;

CRtMidiInBackEnd::~CRtMidiInBackEnd() = default;

std::string CRtMidiInBackEnd::StableAlsaName(const std::string& rtMidiName)
{
    const size_t space = rtMidiName.rfind(' ');
    if (space == std::string::npos)
        return rtMidiName;
    const std::string numbers = rtMidiName.substr(space + 1);
    const size_t colon = numbers.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == numbers.size())
        return rtMidiName;
    for (size_t i = 0; i < numbers.size(); ++i)
        if (i != colon && (numbers[i] < '0' || numbers[i] > '9'))
            return rtMidiName;
    return rtMidiName.substr(0, space);
}

std::vector<std::string> CRtMidiInBackEnd::DeviceNames()
{
    std::vector<std::string> names;
    if (!m_pLister)
        m_pLister = MakeClient();
    if (!m_pLister)
        return names;
    try
    {
        const unsigned int count = m_pLister->getPortCount();
        for (unsigned int i = 0; i < count; ++i)
            names.push_back(kPrefix + StableAlsaName(m_pLister->getPortName(i)));
    }
    catch (const RtMidiError&)
    {
        // The sequencer failed while listing: its inputs are simply not offered.
    }
    return names;
}

std::unique_ptr<CMidiInPort> CRtMidiInBackEnd::Open(const std::string& name, MidiInProc proc, void* instance)
{
    const std::string prefix = kPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    std::unique_ptr<RtMidiIn> client = MakeClient();
    if (!client)
        return nullptr;
    try
    {
        const unsigned int count = client->getPortCount();
        for (unsigned int i = 0; i < count; ++i)
            if (prefix + StableAlsaName(client->getPortName(i)) == name)
            {
                client->openPort(i, "in");
                if (!client->isPortOpen())
                    return nullptr;
                return std::make_unique<CRtMidiInPort>(std::move(client), proc, instance);
            }
    }
    catch (const RtMidiError&)
    {
    }
    return nullptr;
}
