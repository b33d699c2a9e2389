/*
 * Turns a device's demand for a filled buffer into the double-buffer exchange an ASIO host
 * expects. The host calls createBuffers and then start; from then on the device thread enters
 * RunPeriod, which plays the half confirmed by outputReady and names the next one through
 * SignalHost. The two threads meet in two atomics, m_signalledHalf and m_readyHalf, without a
 * lock. A watcher thread reads the period counter and the loss flags and passes a reset request to
 * the host. start launches it after the device, and stop joins it before the device is stopped.
 */
#include "platform/audio/CPeriodDriver.h"

#include "platform/audio/AsioText.h"

#include <chrono>
#include <cstring>

using namespace asio;

namespace
{

constexpr auto kWatchInterval = std::chrono::milliseconds(250);
// A device that delivered no period for this long is taken as gone: far beyond any period a musician would
// run, short enough that the host hears of it before the user wonders.
constexpr auto kSilentDeviceLimit = std::chrono::milliseconds(1000);

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CPeriodDriver::CPeriodDriver(std::string name) : m_name(std::move(name)) {}

// A concrete driver stops its device in its own destructor (its device operations are gone by now); the
// watcher, should one still run, ends here.
CPeriodDriver::~CPeriodDriver()
{
    StopWatcher();
}

void CPeriodDriver::getDriverName(char* name)
{
    CopyAsioText(name, kDriverNameSize, m_name);
}

void CPeriodDriver::getErrorMessage(char* message)
{
    CopyAsioText(message, kErrorMessageSize, m_error);
}

void CPeriodDriver::SetError(const std::string& message)
{
    m_error = message;
}

void CPeriodDriver::SetDeviceFormat(double rateHz, int blockFrames)
{
    m_rateHz = rateHz;
    m_blockFrames = blockFrames;
}

ASIOError CPeriodDriver::start()
{
    // m_pCallbacks doubles as the mark that buffers exist: createBuffers sets it and
    // disposeBuffers clears it.
    if (m_pCallbacks == nullptr)
        return ASE_InvalidMode;
    if (Running())
        return ASE_OK;
    ResetPipeline();
    m_error.clear();
    // Set before the device starts, since its first RunPeriod may come before StartDevice returns
    // and would otherwise play silence without signalling the host. The release also makes the
    // reset pipeline visible to that thread.
    m_running.store(true, std::memory_order_release);
    if (StartDevice())
    {
        StartWatcher();
        return ASE_OK;
    }
    m_running.store(false, std::memory_order_release);
    return ASE_HWMalfunction;
}

ASIOError CPeriodDriver::stop()
{
    if (!Running())
        return ASE_OK;
    // Periods that begin from here on play silence and leave the host alone. The watcher goes
    // next, so that it does not take the stopping device for a stalled one; StopDevice then waits
    // out a period still under way.
    m_running.store(false, std::memory_order_release);
    StopWatcher();
    StopDevice();
    return ASE_OK;
}

ASIOError CPeriodDriver::getChannels(long* numInputChannels, long* numOutputChannels)
{
    if (numInputChannels != nullptr)
        *numInputChannels = 0;
    if (numOutputChannels != nullptr)
        *numOutputChannels = kOutputs;
    return ASE_OK;
}

// The pipeline holds one period before the device sees it.
ASIOError CPeriodDriver::getLatencies(long* inputLatency, long* outputLatency)
{
    if (inputLatency != nullptr)
        *inputLatency = m_blockFrames;
    // One period waits in a half while the device plays another: with 256 frames, 512 are
    // reported.
    if (outputLatency != nullptr)
        *outputLatency = 2L * m_blockFrames;
    return ASE_OK;
}

// The device decides the period (a JACK server's buffer size): one size only.
ASIOError CPeriodDriver::getBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity)
{
    for (long* size : {minSize, maxSize, preferredSize})
        if (size != nullptr)
            *size = m_blockFrames;
    if (granularity != nullptr)
        *granularity = 0;
    return ASE_OK;
}

ASIOError CPeriodDriver::canSampleRate(ASIOSampleRate sampleRate)
{
    return SupportsRate(sampleRate) ? ASE_OK : ASE_NoClock;
}

ASIOError CPeriodDriver::getSampleRate(ASIOSampleRate* sampleRate)
{
    if (sampleRate == nullptr)
        return ASE_InvalidParameter;
    *sampleRate = m_rateHz;
    return ASE_OK;
}

ASIOError CPeriodDriver::setSampleRate(ASIOSampleRate sampleRate)
{
    if (sampleRate == m_rateHz)
        return ASE_OK;
    if (!SupportsRate(sampleRate))
        return ASE_NoClock;
    // The halves are sized for the device's period; a rate change may change it, so buffers must go first.
    if (Running() || m_pCallbacks != nullptr)
        return ASE_InvalidMode;
    return ReopenAtRate(sampleRate) ? ASE_OK : ASE_HWMalfunction;
}

ASIOError CPeriodDriver::getSamplePosition(ASIOSamples* samplePosition, ASIOTimeStamp* timeStamp)
{
    if (samplePosition == nullptr || timeStamp == nullptr)
        return ASE_InvalidParameter;
    *samplePosition = m_samplePosition.load(std::memory_order_acquire);
    *timeStamp = m_periodStartNs.load(std::memory_order_acquire);
    return ASE_OK;
}

ASIOError CPeriodDriver::getChannelInfo(ASIOChannelInfo* info)
{
    if (info == nullptr || info->isInput || info->channel < 0 || info->channel >= kOutputs)
        return ASE_InvalidParameter;
    info->isActive = m_pCallbacks != nullptr ? ASIOTrue : ASIOFalse;
    info->channelGroup = 0;
    info->type = ASIOSTInt32LSB;
    CopyAsioText(info->name, kDriverNameSize, "outport " + std::to_string(info->channel));
    return ASE_OK;
}

ASIOError CPeriodDriver::createBuffers(ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                                       ASIOCallbacks* callbacks)
{
    if (bufferInfos == nullptr || callbacks == nullptr || numChannels <= 0 || numChannels > kOutputs)
        return ASE_InvalidParameter;
    if (bufferSize != m_blockFrames || m_blockFrames <= 0)
        return ASE_InvalidMode;
    // Each entry is checked before anything changes, so a refused call leaves the earlier buffers
    // and callbacks as they were.
    for (long i = 0; i < numChannels; ++i)
        if (bufferInfos[i].isInput || bufferInfos[i].channelNum < 0 || bufferInfos[i].channelNum >= kOutputs)
            return ASE_InvalidParameter;
    if (Running())
        return ASE_InvalidMode;
    // Both channels get storage even when the host asks for one, because RunPeriod copies both;
    // the channel nobody fills stays at zero.
    m_halves.assign(static_cast<size_t>(kOutputs) * 2 * static_cast<size_t>(m_blockFrames), 0);
    for (long i = 0; i < numChannels; ++i)
        for (int h = 0; h < 2; ++h)
            bufferInfos[i].buffers[h] = Half(static_cast<int>(bufferInfos[i].channelNum), h);
    m_pCallbacks = callbacks;
    // Asked once and remembered, so that the device thread need not put the question at each
    // period.
    m_hostTakesTimeInfo = callbacks->asioMessage != nullptr && callbacks->bufferSwitchTimeInfo != nullptr &&
                          callbacks->asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1;
    // Cleared here and not in ResetPipeline: a mismatch outlasts a plain stop and start, and only
    // new buffers settle it.
    m_periodSizeChanged.store(false, std::memory_order_release);
    return ASE_OK;
}

ASIOError CPeriodDriver::disposeBuffers()
{
    // The device must be stopped before the halves are freed, because RunPeriod reads them on its
    // own thread.
    stop();
    m_pCallbacks = nullptr;
    std::vector<std::int32_t>().swap(m_halves);
    return ASE_OK;
}

ASIOError CPeriodDriver::outputReady()
{
    // The call names no half, so it is taken to mean the one last signalled. The release pairs
    // with the exchange in RunPeriod: samples written before this call are visible to the copy
    // made there.
    m_readyHalf.store(m_signalledHalf.load(std::memory_order_acquire), std::memory_order_release);
    return ASE_OK;
}

std::int32_t* CPeriodDriver::Half(int channel, int half)
{
    // With 256 frames, half 1 of channel 1 starts at (2 * 1 + 1) * 256 = 768.
    return m_halves.data() + static_cast<size_t>(2 * channel + half) * static_cast<size_t>(m_blockFrames);
}

void CPeriodDriver::ResetPipeline()
{
    // -1 stands for no half at all: the first period after a start plays silence, counts no
    // underrun and asks for half 0.
    m_signalledHalf.store(-1, std::memory_order_relaxed);
    m_readyHalf.store(-1, std::memory_order_relaxed);
    m_underruns.store(0, std::memory_order_relaxed);
    m_periods.store(0, std::memory_order_relaxed);
    m_deviceLost.store(false, std::memory_order_relaxed);
    m_lostReported.store(false, std::memory_order_relaxed);
}

// Runs the host's callback on the device thread, inside the device's period, so the time the host
// spends in it delays the device's own buffer.
void CPeriodDriver::SignalHost(int half)
{
    if (m_hostTakesTimeInfo)
    {
        m_time.timeInfo.samplePosition = m_samplePosition.load(std::memory_order_relaxed);
        m_time.timeInfo.systemTime = m_periodStartNs.load(std::memory_order_relaxed);
        m_time.timeInfo.sampleRate = m_rateHz;
        m_time.timeInfo.flags = kSystemTimeValid | kSamplePositionValid | kSampleRateValid;
        m_pCallbacks->bufferSwitchTimeInfo(&m_time, half, ASIOFalse);
    }
    else
        m_pCallbacks->bufferSwitch(half, ASIOFalse);
}

void CPeriodDriver::RunPeriod(std::int32_t* const* outputs, int frames)
{
    const size_t bytes = static_cast<size_t>(frames) * sizeof(std::int32_t);
    const bool running = Running();
    // The device needs a full buffer even now, so the silence has the length it asked for, not
    // m_blockFrames.
    if (!running || frames != m_blockFrames)
    {
        for (int c = 0; c < kOutputs; ++c)
            std::memset(outputs[c], 0, bytes);
        // Only a flag is raised here; the request is left to the watcher, as the host's message
        // callback may take locks this thread must not wait for.
        if (running)
            m_periodSizeChanged.store(true, std::memory_order_release);
        return;
    }
    m_periodStartNs.store(NowNs(), std::memory_order_release);
    const int previous = m_signalledHalf.load(std::memory_order_acquire);
    const int ready = m_readyHalf.exchange(-1, std::memory_order_acq_rel);
    int next = 0;
    // With half 0 signalled and confirmed, half 0 is played and half 1 is asked for. Had it not
    // been confirmed, silence goes out, m_underruns rises by one and half 0 is asked for again.
    if (previous >= 0 && ready == previous)
    {
        for (int c = 0; c < kOutputs; ++c)
            std::memcpy(outputs[c], Half(c, ready), bytes);
        next = 1 - previous;
    }
    else
    {
        for (int c = 0; c < kOutputs; ++c)
            std::memset(outputs[c], 0, bytes);
        if (previous >= 0)
            m_underruns.fetch_add(1, std::memory_order_relaxed);
        // A late host is still on (or has lost) the half it was given: ask for that same half again rather
        // than the other one, so that its outputReady, whenever it comes, marks the half it really filled.
        // Handing it the other half would let a late outputReady release a half nobody wrote since two
        // periods ago.
        next = previous >= 0 ? previous : 0;
    }
    // Stored before the host is told, since the host may call outputReady from inside the
    // callback, and outputReady reads this value.
    m_signalledHalf.store(next, std::memory_order_release);
    SignalHost(next);
    // Advanced only after the signal, so that the host is given the position at which this period
    // begins: 0, 256, 512 and so on with 256 frames. Silent periods count too while running.
    m_samplePosition.fetch_add(frames, std::memory_order_acq_rel);
    m_periods.fetch_add(1, std::memory_order_release);
}

DriverPanel CPeriodDriver::GetPanel()
{
    if (m_blockFrames <= 0)
        return {}; // no device open
    return {driverpanel::RateLine(m_rateHz), driverpanel::PeriodLine(m_blockFrames, false)};
}

void CPeriodDriver::RequestReset()
{
    if (m_pCallbacks != nullptr && m_pCallbacks->asioMessage != nullptr)
        m_pCallbacks->asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
}

void CPeriodDriver::ReportDeviceLost()
{
    m_deviceLost.store(true, std::memory_order_release);
    // The exchange lets only the first report after a start through; the watcher keeps finding the
    // device gone at each look and would otherwise repeat the request.
    if (!m_lostReported.exchange(true))
        RequestReset();
}

void CPeriodDriver::StartWatcher()
{
    m_watchEnd = false;
    m_watcher = std::thread(&CPeriodDriver::Watch, this);
}

void CPeriodDriver::StopWatcher()
{
    // Returns at once when no watcher runs, so stop and the destructor may both call it.
    if (!m_watcher.joinable())
        return;
    {
        // Changed under the mutex, so that the watcher cannot miss the wake-up between testing the
        // flag and going to sleep.
        std::lock_guard<std::mutex> lock(m_watchMutex);
        m_watchEnd = true;
    }
    m_watchWake.notify_all();
    m_watcher.join();
}

void CPeriodDriver::Watch()
{
    using Clock = std::chrono::steady_clock;
    std::int64_t lastPeriods = m_periods.load(std::memory_order_acquire);
    Clock::time_point lastProgress = Clock::now();
    std::unique_lock<std::mutex> lock(m_watchMutex);
    // The wait yields true only once m_watchEnd is set; a timeout yields false and leads to one
    // check.
    while (!m_watchWake.wait_for(lock, kWatchInterval, [this] { return m_watchEnd; }))
    {
        const std::int64_t periods = m_periods.load(std::memory_order_acquire);
        if (periods != lastPeriods)
        {
            lastPeriods = periods;
            lastProgress = Clock::now();
        }
        // Progress is timed at the look that noticed it, not at the period itself, so a halt is
        // reported roughly 1 to 1.5 seconds after the last period.
        const bool stalled = WatchesForStalls() && Clock::now() - lastProgress > kSilentDeviceLimit;
        if (DeviceGone() || m_periodSizeChanged.load(std::memory_order_acquire) || stalled)
        {
            // The host's message callback may take its own locks: never call it holding ours.
            lock.unlock();
            ReportDeviceLost();
            lock.lock();
        }
    }
}
