#include "platform/audio/CJackDriver.h"

#include <jack/jack.h>

#include <cstdlib>
#include <string>

namespace
{

// Periods beyond this many frames (JACK's largest is 8192) play silence rather than overrun the scratch.
constexpr int kMaxPeriodFrames = 8192;
constexpr float kIntegerToFloat = 1.0f / 2147483648.0f;
// The host hears a period one period after it rendered it (CPeriodDriver): JACK is told so.
constexpr int kPipelinePeriods = 1;

std::string OutputName(int channel)
{
    return "outport " + std::to_string(channel);
}

} // namespace

CJackDriver::CJackDriver() : CPeriodDriver("JACK")
{
    m_device.assign(static_cast<size_t>(kOutputs) * kMaxPeriodFrames, 0);
}

CJackDriver::~CJackDriver()
{
    disposeBuffers();
    LetGoOfClient();
}

asio::ASIOBool CJackDriver::init(void* /*sysHandle*/)
{
    SetError("");
    if (m_pClient != nullptr && !m_pClient->Gone())
    {
        SetDeviceFormat(m_pClient->RateHz(), m_pClient->PeriodFrames());
        return asio::ASIOTrue;
    }
    LetGoOfClient();
    std::string reason;
    m_pClient = CJackClient::Acquire(reason);
    if (m_pClient == nullptr)
    {
        SetError("JACK: " + reason);
        return asio::ASIOFalse;
    }
    if (!RegisterPorts())
    {
        LetGoOfClient();
        return asio::ASIOFalse;
    }
    SetDeviceFormat(m_pClient->RateHz(), m_pClient->PeriodFrames());
    return asio::ASIOTrue;
}

bool CJackDriver::RegisterPorts()
{
    bool restored = true;
    for (int c = 0; c < kOutputs; ++c)
    {
        const std::string name = OutputName(c);
        m_pPorts[c] = m_pClient->RegisterAudioOutput(name, kPipelinePeriods);
        if (m_pPorts[c] == nullptr)
        {
            SetError("JACK: the port '" + name + "' cannot be registered");
            return false;
        }
        restored = m_pClient->RestoreConnections(m_pPorts[c]) && restored;
    }
    if (!restored)
        ConnectToPlayback();
    return true;
}

// Each output to the physical playback port of the same number, so that the program is heard at once; a
// server without playback ports leaves the connecting to the user.
void CJackDriver::ConnectToPlayback()
{
    const std::vector<std::string> playback =
        m_pClient->Ports(JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    for (size_t c = 0; c < static_cast<size_t>(kOutputs) && c < playback.size(); ++c)
        m_pClient->Connect(m_pClient->PortName(m_pPorts[c]), playback[c]);
}

DriverPanel CJackDriver::GetPanel()
{
    if (m_pClient == nullptr)
        return {};
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    DriverPanel panel = {
        driverpanel::Fact("Server", server != nullptr && server[0] != '\0' ? server : "default"),
        driverpanel::Fact("Client", m_pClient->Name())};
    for (const DriverPanelLine& line : CPeriodDriver::GetPanel())
        panel.push_back(line);
    for (int c = 0; c < kOutputs; ++c)
        panel.push_back(driverpanel::Fact(OutputName(c), Connections(m_pPorts[c])));
    return panel;
}

// The ports this one is connected to, separated by commas.
std::string CJackDriver::Connections(_jack_port* port) const
{
    std::string text;
    for (const std::string& other : m_pClient->Connections(port))
        text += (text.empty() ? "" : ", ") + other;
    return text.empty() ? "not connected" : text;
}

void CJackDriver::LetGoOfClient()
{
    if (m_pClient == nullptr)
        return;
    StopDevice();
    for (_jack_port*& port : m_pPorts)
        m_pClient->UnregisterPort(port);
    m_pClient.reset();
}

bool CJackDriver::SupportsRate(double rateHz) const
{
    return m_pClient != nullptr && !DeviceGone() && rateHz == m_pClient->RateHz();
}

// The server's rate is the server's to change.
bool CJackDriver::ReopenAtRate(double /*rateHz*/)
{
    return false;
}

bool CJackDriver::StartDevice()
{
    if (m_pClient == nullptr || !m_pClient->AddProcessor(this, CJackClient::EStage::Output))
    {
        SetError("JACK: the client cannot take the driver's periods");
        return false;
    }
    m_processing = true;
    return true;
}

// Once removed, no period reaches RunPeriod; a client whose server went away runs none anyway.
void CJackDriver::StopDevice()
{
    if (m_processing)
        m_pClient->RemoveProcessor(this);
    m_processing = false;
}

void CJackDriver::Process(std::uint32_t frames)
{
    float* ports[kOutputs];
    for (int c = 0; c < kOutputs; ++c)
        ports[c] = static_cast<float*>(jack_port_get_buffer(m_pPorts[c], frames));
    const int n = static_cast<int>(frames);
    if (n > kMaxPeriodFrames)
    {
        for (int c = 0; c < kOutputs; ++c)
            for (int i = 0; i < n; ++i)
                ports[c][i] = 0.0f;
        return;
    }
    std::int32_t* const channels[kOutputs] = {m_device.data(), m_device.data() + kMaxPeriodFrames};
    RunPeriod(channels, n);
    for (int c = 0; c < kOutputs; ++c)
        for (int i = 0; i < n; ++i)
            ports[c][i] = static_cast<float>(channels[c][i]) * kIntegerToFloat;
}
