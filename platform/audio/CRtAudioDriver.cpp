#include "platform/audio/CRtAudioDriver.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{

// The period asked of ALSA and PulseAudio; JACK imposes its own.
constexpr unsigned int kPreferredFrames = 256;
constexpr double kPreferredRateHz = 44100.0;
constexpr auto kWatchInterval = std::chrono::milliseconds(20);
// A device that delivered no period for this long is taken as gone: far beyond any period a musician
// would run, short enough that the host hears of it before the user wonders.
constexpr auto kSilentDeviceLimit = std::chrono::milliseconds(1000);

RtAudio::Api ToApi(RtAudioBackEnd backEnd)
{
    switch (backEnd)
    {
    case RtAudioBackEnd::Jack:
        return RtAudio::UNIX_JACK;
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
    case RtAudioBackEnd::Jack:
        return "JACK";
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
    // A JACK client library may start a server of its own when none runs; this program never does.
    if (m_backEnd == RtAudioBackEnd::Jack)
        setenv("JACK_NO_START_SERVER", "1", 1);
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
            SetError(prefix + (m_backEnd == RtAudioBackEnd::Jack ? "no JACK server is running"
                                                                 : "no output device found"));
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
        if (m_backEnd != RtAudioBackEnd::Jack && SupportsRate(kPreferredRateHz))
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
    options.streamName = kClientName;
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
    m_watchEnd = false;
    m_watcher = std::thread(&CRtAudioDriver::Watch, this);
    return true;
}

void CRtAudioDriver::StopDevice()
{
    StopWatcher();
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

void CRtAudioDriver::StopWatcher()
{
    if (!m_watcher.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_watchMutex);
        m_watchEnd = true;
    }
    m_watchWake.notify_all();
    m_watcher.join();
}

void CRtAudioDriver::Watch()
{
    using Clock = std::chrono::steady_clock;
    std::int64_t lastPeriods = PeriodsRun();
    Clock::time_point lastProgress = Clock::now();
    std::unique_lock<std::mutex> lock(m_watchMutex);
    while (!m_watchWake.wait_for(lock, kWatchInterval, [this] { return m_watchEnd; }))
    {
        const std::int64_t periods = PeriodsRun();
        if (periods != lastPeriods)
        {
            lastPeriods = periods;
            lastProgress = Clock::now();
        }
        if (PeriodSizeChanged() || Clock::now() - lastProgress > kSilentDeviceLimit)
        {
            // The host's message callback may take its own locks: never call it holding ours.
            lock.unlock();
            ReportDeviceLost();
            lock.lock();
        }
    }
}
