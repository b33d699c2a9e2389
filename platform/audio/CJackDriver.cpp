#include "platform/audio/CJackDriver.h"

#include <jack/jack.h>

#include <cstdlib>
#include <string>

namespace
{

// Periods beyond this many frames (JACK's largest is 8192) play silence rather than overrun the scratch.
constexpr int kMaxPeriodFrames = 8192;
constexpr float kIntegerToFloat = 1.0f / 2147483648.0f;

} // namespace

CJackDriver::CJackDriver() : CPeriodDriver("JACK")
{
    m_device.assign(static_cast<size_t>(kOutputs) * kMaxPeriodFrames, 0);
}

CJackDriver::~CJackDriver()
{
    disposeBuffers();
    Close();
}

asio::ASIOBool CJackDriver::init(void* /*sysHandle*/)
{
    if (m_pClient != nullptr)
        return asio::ASIOTrue;
    // A JACK client library may start a server of its own when none runs; this program never does.
    setenv("JACK_NO_START_SERVER", "1", 1);
    jack_status_t status{};
    m_pClient = jack_client_open(kClientName, JackNoStartServer, &status);
    if (m_pClient == nullptr)
    {
        SetError("JACK: no JACK server is running (VirmolSolo never starts one)");
        return asio::ASIOFalse;
    }
    for (int c = 0; c < kOutputs; ++c)
    {
        const std::string name = "outport " + std::to_string(c);
        m_pPorts[c] =
            jack_port_register(m_pClient, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (m_pPorts[c] == nullptr)
        {
            SetError("JACK: the port '" + name + "' cannot be registered");
            Close();
            return asio::ASIOFalse;
        }
    }
    if (jack_set_process_callback(m_pClient, &CJackDriver::Process, this) != 0)
    {
        SetError("JACK: the process callback cannot be set");
        Close();
        return asio::ASIOFalse;
    }
    jack_on_shutdown(m_pClient, &CJackDriver::ServerGone, this);
    SetDeviceFormat(jack_get_sample_rate(m_pClient), static_cast<int>(jack_get_buffer_size(m_pClient)));
    return asio::ASIOTrue;
}

DriverPanel CJackDriver::GetPanel()
{
    if (m_pClient == nullptr)
        return {};
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    DriverPanel panel = {
        driverpanel::Fact("Server", server != nullptr && server[0] != '\0' ? server : "default"),
        driverpanel::Fact("Client", jack_get_client_name(m_pClient))};
    for (const DriverPanelLine& line : CPeriodDriver::GetPanel())
        panel.push_back(line);
    for (int c = 0; c < kOutputs; ++c)
        panel.push_back(driverpanel::Fact(jack_port_short_name(m_pPorts[c]), Connections(m_pPorts[c])));
    return panel;
}

// The ports this one is connected to, separated by commas.
std::string CJackDriver::Connections(_jack_port* port) const
{
    const char** connections = !DeviceGone() ? jack_port_get_connections(port) : nullptr;
    if (connections == nullptr)
        return "not connected";
    std::string text;
    for (const char** name = connections; *name != nullptr; ++name)
        text += (text.empty() ? "" : ", ") + std::string(*name);
    jack_free(connections);
    return text;
}

void CJackDriver::Close()
{
    if (m_pClient == nullptr)
        return;
    jack_client_close(m_pClient);
    m_pClient = nullptr;
}

bool CJackDriver::SupportsRate(double rateHz) const
{
    return m_pClient != nullptr && !DeviceGone() && rateHz == jack_get_sample_rate(m_pClient);
}

// The server's rate is the server's to change.
bool CJackDriver::ReopenAtRate(double /*rateHz*/)
{
    return false;
}

bool CJackDriver::StartDevice()
{
    if (m_pClient == nullptr || DeviceGone() || jack_activate(m_pClient) != 0)
    {
        SetError("JACK: the client cannot be activated");
        return false;
    }
    m_active = true;
    ConnectToPlayback();
    return true;
}

// Each output to the physical playback port of the same number, so that the program is heard at once; a
// server without playback ports leaves the connecting to the user.
void CJackDriver::ConnectToPlayback()
{
    const char** playback =
        jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (playback == nullptr)
        return;
    for (int c = 0; c < kOutputs && playback[c] != nullptr; ++c)
        jack_connect(m_pClient, jack_port_name(m_pPorts[c]), playback[c]);
    jack_free(playback);
}

// After deactivation no process callback runs. A server that went away runs none either, and is not asked.
void CJackDriver::StopDevice()
{
    if (m_active && !DeviceGone())
        jack_deactivate(m_pClient);
    m_active = false;
}

void CJackDriver::ServerGone(void* self)
{
    static_cast<CJackDriver*>(self)->m_serverGone.store(true, std::memory_order_release);
}

int CJackDriver::Process(unsigned int frames, void* user)
{
    auto* self = static_cast<CJackDriver*>(user);
    float* ports[kOutputs];
    for (int c = 0; c < kOutputs; ++c)
        ports[c] = static_cast<float*>(jack_port_get_buffer(self->m_pPorts[c], frames));
    const int n = static_cast<int>(frames);
    if (n > kMaxPeriodFrames)
    {
        for (int c = 0; c < kOutputs; ++c)
            for (int i = 0; i < n; ++i)
                ports[c][i] = 0.0f;
        return 0;
    }
    std::int32_t* const channels[kOutputs] = {self->m_device.data(),
                                              self->m_device.data() + kMaxPeriodFrames};
    self->RunPeriod(channels, n);
    for (int c = 0; c < kOutputs; ++c)
        for (int i = 0; i < n; ++i)
            ports[c][i] = static_cast<float>(channels[c][i]) * kIntegerToFloat;
    return 0;
}
