/*
 * Plays through an RtAudio output stream on ALSA or PulseAudio. init picks a device and a rate and
 * opens the stream; StartDevice and StopDevice only start and stop it, and its callback hands
 * RtAudio's own buffer to RunPeriod. Choices made in the panel are stored by ApplySettings, which
 * asks the host for a reset; they take effect when the host calls init again. RtAudio reports
 * failures by exceptions, which are turned into an error text where the caller needs a reason.
 */
#include "platform/audio/CRtAudioDriver.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cstdint>

namespace
{

// The period asked of the device unless the panel chose another.
constexpr int kDefaultPeriodFrames = 256;
constexpr double kPreferredRateHz = 44100.0;

RtAudio::Api ToApi(RtAudioBackEnd backEnd)
{
    switch (backEnd)
    {
    case RtAudioBackEnd::Alsa:
        return RtAudio::LINUX_ALSA;
    case RtAudioBackEnd::Pulse:
        return RtAudio::LINUX_PULSE;
    }
    return RtAudio::UNSPECIFIED;
}

const char* DisplayName(RtAudioBackEnd backEnd)
{
    switch (backEnd)
    {
    case RtAudioBackEnd::Alsa:
        return "ALSA";
    case RtAudioBackEnd::Pulse:
        return "PulseAudio";
    }
    return "";
}

} // namespace

CRtAudioDriver::CRtAudioDriver(RtAudioBackEnd backEnd)
    : CPeriodDriver(DisplayName(backEnd)), m_backEnd(backEnd), m_chosenPeriodFrames(kDefaultPeriodFrames)
{
}

CRtAudioDriver::~CRtAudioDriver()
{
    // Stops the stream while this class's StopDevice can still be called. The stream is closed
    // afterwards, since its callback holds a pointer to this object.
    disposeBuffers();
    CloseStream();
}

asio::ASIOBool CRtAudioDriver::init(void* /*sysHandle*/)
{
    const std::string prefix = std::string(DisplayName(m_backEnd)) + ": ";
    SetError("");
    // A repeated init keeps a stream that still plays; one whose device went away, or whose device or period
    // the panel changed since, is opened anew.
    if (m_pRtAudio && m_pRtAudio->isStreamOpen())
    {
        // DeviceLost stays true until the next start, so a stream whose loss was reported is not
        // kept here.
        if (!DeviceLost() && !m_settingsChanged)
            return asio::ASIOTrue;
        CloseStream();
    }
    // May be cleared before the new stream is opened: should that fail, no stream is open and the
    // next init tries again regardless of the flag.
    m_settingsChanged = false;
    try
    {
        if (!m_pRtAudio)
            m_pRtAudio = std::make_unique<RtAudio>(ToApi(m_backEnd));
        m_pRtAudio->showWarnings(false);
        // RtAudio falls back to another back end when the requested one was not compiled in, so
        // the one it settled on is compared.
        if (m_pRtAudio->getCurrentApi() != ToApi(m_backEnd))
        {
            SetError(prefix + "not available in this build of RtAudio");
            return asio::ASIOFalse;
        }
        if (m_pRtAudio->getDeviceCount() == 0)
        {
            SetError(prefix + "no output device found");
            return asio::ASIOFalse;
        }
        m_device = ChosenOrDefaultDevice();
        const RtAudio::DeviceInfo info = m_pRtAudio->getDeviceInfo(m_device);
        m_deviceName = info.name;
        if (!info.probed || info.outputChannels < static_cast<unsigned int>(kOutputs))
        {
            SetError(prefix + "the output device '" + info.name + "' has fewer than two channels");
            return asio::ASIOFalse;
        }
        // Filled before SupportsRate is called below, which searches this list. A device that
        // prefers 48000 but also lists 44100 is opened at 44100.
        m_rates = info.sampleRates;
        double rateHz = info.preferredSampleRate;
        if (SupportsRate(kPreferredRateHz))
            rateHz = kPreferredRateHz;
        if (!OpenStream(rateHz))
            return asio::ASIOFalse;
    }
    catch (const RtAudioError& error)
    {
        SetError(prefix + error.getMessage());
        return asio::ASIOFalse;
    }
    return asio::ASIOTrue;
}

std::vector<std::pair<unsigned int, std::string>> CRtAudioDriver::OutputDevices() const
{
    std::vector<std::pair<unsigned int, std::string>> devices;
    if (!m_pRtAudio)
        return devices;
    const unsigned int count = m_pRtAudio->getDeviceCount();
    for (unsigned int id = 0; id < count; ++id)
    {
        const RtAudio::DeviceInfo info = m_pRtAudio->getDeviceInfo(id);
        if (info.probed && info.outputChannels >= static_cast<unsigned int>(kOutputs))
            devices.emplace_back(id, info.name);
    }
    return devices;
}

unsigned int CRtAudioDriver::ChosenOrDefaultDevice() const
{
    // The choice is kept by name because ids are positions in the current list and may shift when
    // devices come and go. If the name is not found, the default device is used but the choice is
    // kept, so a later init can find it again. Of two devices with the same name, the first wins.
    if (!m_chosenDevice.empty())
        for (const auto& [id, name] : OutputDevices())
            if (name == m_chosenDevice)
                return id;
    return m_pRtAudio->getDefaultOutputDevice();
}

DriverPanel CRtAudioDriver::GetPanel()
{
    if (!m_pRtAudio || !m_pRtAudio->isStreamOpen())
        return {};
    DriverPanelLine device{driverpanel::kDeviceKey, "Device", m_deviceName, {}};
    try
    {
        for (const auto& entry : OutputDevices())
            device.choices.push_back(entry.second);
    }
    catch (const RtAudioError&)
    {
        // Devices that cannot be listed now: the current one is still offered.
    }
    // Keeps the value shown among the choices even when the listing failed or left out the device
    // in use.
    if (std::find(device.choices.begin(), device.choices.end(), m_deviceName) == device.choices.end())
        device.choices.insert(device.choices.begin(), m_deviceName);
    return {device, driverpanel::PeriodLine(BlockFrames(), true), driverpanel::RateLine(RateHz())};
}

void CRtAudioDriver::ApplySettings(const DriverSettings& settings)
{
    bool changed = false;
    const auto device = settings.find(driverpanel::kDeviceKey);
    // Compared with the last choice, not with the device in use: naming the default device when
    // nothing was chosen before counts as a change.
    if (device != settings.end() && device->second != m_chosenDevice)
    {
        m_chosenDevice = device->second;
        changed = true;
    }
    const auto period = settings.find(driverpanel::kPeriodKey);
    int frames = 0;
    if (period != settings.end() && driverpanel::ParsePeriodFrames(period->second, frames) &&
        frames != m_chosenPeriodFrames)
    {
        m_chosenPeriodFrames = frames;
        changed = true;
    }
    if (!changed)
        return;
    // Set before the request, so that the init which follows finds it and does not keep the old
    // stream.
    m_settingsChanged = true;
    RequestReset();
}

bool CRtAudioDriver::OpenStream(double rateHz)
{
    RtAudio::StreamParameters output;
    output.deviceId = m_device;
    output.nChannels = kOutputs;
    RtAudio::StreamOptions options;
    // One channel's samples follow the other's as a block; DeviceCallback relies on this layout.
    options.flags = RTAUDIO_NONINTERLEAVED;
    // Goes in as the wish and comes back as what the device granted: asked for 256, it may return
    // 512, and that is the period the host's buffers must then match.
    auto frames = static_cast<unsigned int>(m_chosenPeriodFrames);
    try
    {
        m_pRtAudio->openStream(&output, nullptr, RTAUDIO_SINT32, static_cast<unsigned int>(rateHz), &frames,
                               &CRtAudioDriver::DeviceCallback, this, &options);
    }
    catch (const RtAudioError& error)
    {
        SetError(std::string(DisplayName(m_backEnd)) + ": " + error.getMessage());
        return false;
    }
    SetDeviceFormat(rateHz, static_cast<int>(frames));
    return true;
}

void CRtAudioDriver::CloseStream()
{
    if (!m_pRtAudio)
        return;
    try
    {
        if (m_pRtAudio->isStreamOpen())
            m_pRtAudio->closeStream();
    }
    catch (const RtAudioError&)
    {
        // A stream the server already closed leaves nothing to release.
    }
}

bool CRtAudioDriver::SupportsRate(double rateHz) const
{
    // The listed rates are whole numbers. 44100.5 is cut to 44100 and found in the list, but the
    // second test turns it away.
    return std::find(m_rates.begin(), m_rates.end(), static_cast<unsigned int>(rateHz)) != m_rates.end() &&
           rateHz == static_cast<unsigned int>(rateHz);
}

bool CRtAudioDriver::ReopenAtRate(double rateHz)
{
    if (!m_pRtAudio)
        return false;
    // An RtAudio object holds one stream at a time, so the old one goes first. If the new rate
    // cannot be opened, no stream is left and StartDevice returns false until a later open
    // succeeds.
    CloseStream();
    return OpenStream(rateHz);
}

int CRtAudioDriver::DeviceCallback(void* output, void* /*input*/, unsigned int frames, double /*streamTime*/,
                                   unsigned int /*status*/, void* user)
{
    auto* self = static_cast<CRtAudioDriver*>(user);
    auto* samples = static_cast<std::int32_t*>(output);
    // The offset is the length of this very period, so the second channel is found even when the
    // size differs from the agreed one; RunPeriod then fills both with silence.
    std::int32_t* const channels[kOutputs] = {samples, samples + frames};
    self->RunPeriod(channels, static_cast<int>(frames));
    // Zero keeps the stream going; RtAudio takes 1 as a wish to drain and stop, and 2 as one to
    // abort.
    return 0;
}

bool CRtAudioDriver::StartDevice()
{
    if (!m_pRtAudio || !m_pRtAudio->isStreamOpen())
        return false;
    try
    {
        m_pRtAudio->startStream();
    }
    catch (const RtAudioError& error)
    {
        SetError(std::string(DisplayName(m_backEnd)) + ": " + error.getMessage());
        return false;
    }
    return true;
}

void CRtAudioDriver::StopDevice()
{
    try
    {
        // The stream is stopped but stays open, so the next start needs no new init.
        if (m_pRtAudio && m_pRtAudio->isStreamRunning())
            m_pRtAudio->stopStream();
    }
    catch (const RtAudioError&)
    {
        // A server that went away has stopped the stream already; nothing runs any more.
    }
}
