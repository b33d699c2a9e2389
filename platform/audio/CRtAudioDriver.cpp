#include "platform/audio/CRtAudioDriver.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cstdint>

namespace
{

// The period asked of the device.
constexpr unsigned int kPreferredFrames = 256;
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
    : CPeriodDriver(DisplayName(backEnd)), m_backEnd(backEnd)
{
}

CRtAudioDriver::~CRtAudioDriver()
{
    disposeBuffers();
    CloseStream();
}

asio::ASIOBool CRtAudioDriver::init(void* /*sysHandle*/)
{
    const std::string prefix = std::string(DisplayName(m_backEnd)) + ": ";
    SetError("");
    // A repeated init keeps a stream that still plays; one whose device went away is opened anew.
    if (m_pRtAudio && m_pRtAudio->isStreamOpen())
    {
        if (!DeviceLost())
            return asio::ASIOTrue;
        CloseStream();
    }
    try
    {
        if (!m_pRtAudio)
            m_pRtAudio = std::make_unique<RtAudio>(ToApi(m_backEnd));
        m_pRtAudio->showWarnings(false);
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
        m_device = m_pRtAudio->getDefaultOutputDevice();
        const RtAudio::DeviceInfo info = m_pRtAudio->getDeviceInfo(m_device);
        if (!info.probed || info.outputChannels < static_cast<unsigned int>(kOutputs))
        {
            SetError(prefix + "the output device '" + info.name + "' has fewer than two channels");
            return asio::ASIOFalse;
        }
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

bool CRtAudioDriver::OpenStream(double rateHz)
{
    RtAudio::StreamParameters output;
    output.deviceId = m_device;
    output.nChannels = kOutputs;
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED;
    unsigned int frames = kPreferredFrames;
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
    return std::find(m_rates.begin(), m_rates.end(), static_cast<unsigned int>(rateHz)) != m_rates.end() &&
           rateHz == static_cast<unsigned int>(rateHz);
}

bool CRtAudioDriver::ReopenAtRate(double rateHz)
{
    if (!m_pRtAudio)
        return false;
    CloseStream();
    return OpenStream(rateHz);
}

int CRtAudioDriver::DeviceCallback(void* output, void* /*input*/, unsigned int frames, double /*streamTime*/,
                                   unsigned int /*status*/, void* user)
{
    auto* self = static_cast<CRtAudioDriver*>(user);
    auto* samples = static_cast<std::int32_t*>(output);
    std::int32_t* const channels[kOutputs] = {samples, samples + frames};
    self->RunPeriod(channels, static_cast<int>(frames));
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
        if (m_pRtAudio && m_pRtAudio->isStreamRunning())
            m_pRtAudio->stopStream();
    }
    catch (const RtAudioError&)
    {
        // A server that went away has stopped the stream already; nothing runs any more.
    }
}
