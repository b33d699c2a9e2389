/*
 * Acts as an audio driver whose answers come from a setup structure and whose clock is the test: a
 * block is processed only when Pump is called. The host calls init, then createBuffers, which
 * hands out pointers into m_halves and keeps the callbacks that start and Pump depend on. Pump
 * asks the host to fill one half and waits for outputReady, which may arrive on another thread, so
 * a mutex guards the count they share. HalfBytes then shows what was written, until disposeBuffers
 * drops the memory.
 */
#include "support/CTestAsioDriver.h"

#include "platform/audio/AsioText.h"

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace asio;

CTestAsioDriver::CTestAsioDriver(TestDriverSetup setup) : m_setup(std::move(setup)) {}

ASIOBool CTestAsioDriver::init(void*)
{
    ++m_initCalls;
    // A block size picked through ApplySettings takes effect only here, so the size stays constant
    // while buffers of the old size are in use.
    if (m_chosenFrames > 0)
        m_setup.blockFrames = m_chosenFrames;
    m_refused = m_setup.refuseInit || m_setup.deviceAway->load();
    return m_refused ? ASIOFalse : ASIOTrue;
}

void CTestAsioDriver::getDriverName(char* name)
{
    CopyAsioText(name, kDriverNameSize, m_setup.name);
}

void CTestAsioDriver::getErrorMessage(char* message)
{
    CopyAsioText(message, kErrorMessageSize, m_refused ? m_setup.refusal : std::string());
}

ASIOError CTestAsioDriver::start()
{
    if (m_setup.refuseStart || m_pCallbacks == nullptr)
    {
        // With no buffers created the start fails too, but m_refused becomes false, so
        // getErrorMessage then gives an empty text.
        m_refused = m_setup.refuseStart;
        return ASE_HWMalfunction;
    }
    m_started = true;
    return ASE_OK;
}

ASIOError CTestAsioDriver::stop()
{
    m_started = false;
    return ASE_OK;
}

ASIOError CTestAsioDriver::getChannels(long* numInputChannels, long* numOutputChannels)
{
    *numInputChannels = m_setup.inputs;
    *numOutputChannels = m_setup.outputs;
    return ASE_OK;
}

ASIOError CTestAsioDriver::getLatencies(long* inputLatency, long* outputLatency)
{
    *inputLatency = m_setup.blockFrames;
    *outputLatency = m_setup.blockFrames;
    return ASE_OK;
}

ASIOError CTestAsioDriver::getBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity)
{
    *minSize = *maxSize = *preferredSize = m_setup.blockFrames;
    *granularity = 0;
    return ASE_OK;
}

ASIOError CTestAsioDriver::canSampleRate(ASIOSampleRate sampleRate)
{
    // Rates are compared exactly, so one that differs by a fraction of a hertz from a listed rate
    // is turned down.
    return std::find(m_setup.rates.begin(), m_setup.rates.end(), sampleRate) != m_setup.rates.end()
               ? ASE_OK
               : ASE_NoClock;
}

ASIOError CTestAsioDriver::getSampleRate(ASIOSampleRate* sampleRate)
{
    *sampleRate = m_setup.rateHz;
    return ASE_OK;
}

ASIOError CTestAsioDriver::setSampleRate(ASIOSampleRate sampleRate)
{
    if (canSampleRate(sampleRate) != ASE_OK)
        return ASE_NoClock;
    m_setup.rateHz = sampleRate;
    return ASE_OK;
}

ASIOError CTestAsioDriver::getSamplePosition(ASIOSamples* samplePosition, ASIOTimeStamp* timeStamp)
{
    *samplePosition = m_position;
    *timeStamp = 0;
    return ASE_OK;
}

ASIOError CTestAsioDriver::getChannelInfo(ASIOChannelInfo* info)
{
    const long count = info->isInput ? m_setup.inputs : m_setup.outputs;
    if (info->channel < 0 || info->channel >= count)
        return ASE_InvalidParameter;
    info->isActive = ASIOTrue;
    info->channelGroup = 0;
    info->type = m_setup.type;
    // Channels count from 0 but their names from 1: output channel 0 is called "out 1".
    std::snprintf(info->name, sizeof(info->name), "%s %ld", info->isInput ? "in" : "out", info->channel + 1);
    return ASE_OK;
}

ASIOError CTestAsioDriver::createBuffers(ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                                         ASIOCallbacks* callbacks)
{
    if (bufferSize != m_setup.blockFrames || callbacks == nullptr)
        return ASE_InvalidMode;
    // Four bytes a sample covers every type a host may write.
    const size_t bytes = static_cast<size_t>(bufferSize) * 4;
    // Output halves come first, two for each channel the setup has, even those the host did not
    // ask for. HalfBytes relies on this order, and bytes the host never writes keep the sentinel
    // value.
    m_halves.assign(static_cast<size_t>(2 * m_setup.outputs), std::vector<unsigned char>(bytes, kSentinel));
    for (long i = 0; i < numChannels; ++i)
    {
        ASIOBufferInfo& info = bufferInfos[i];
        const long count = info.isInput ? m_setup.inputs : m_setup.outputs;
        if (info.channelNum < 0 || info.channelNum >= count)
            return ASE_InvalidParameter;
        if (info.isInput)
        {
            // Inputs are never read by the host: give it sentinel halves of their own.
            m_halves.emplace_back(bytes, kSentinel);
            m_halves.emplace_back(bytes, kSentinel);
            // Growing m_halves moves the inner vectors, which keep their storage, so pointers
            // given out for earlier channels stay valid.
            info.buffers[0] = m_halves[m_halves.size() - 2].data();
            info.buffers[1] = m_halves.back().data();
            continue;
        }
        for (int h = 0; h < 2; ++h)
            info.buffers[h] = m_halves[static_cast<size_t>(2 * info.channelNum + h)].data();
    }
    // Stored only once all channels have passed, so a first call that fails leaves start and Pump
    // without callbacks and they refuse.
    m_pCallbacks = callbacks;
    return ASE_OK;
}

ASIOError CTestAsioDriver::disposeBuffers()
{
    m_pCallbacks = nullptr;
    m_halves.clear();
    return ASE_OK;
}

ASIOError CTestAsioDriver::outputReady()
{
    if (!m_setup.supportsOutputReady)
        return ASE_NotPresent;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_readyCount;
    }
    m_ready.notify_all();
    return ASE_OK;
}

DriverPanel CTestAsioDriver::GetPanel()
{
    return {driverpanel::PeriodLine(static_cast<int>(m_setup.blockFrames), true),
            driverpanel::RateLine(m_setup.rateHz)};
}

void CTestAsioDriver::ApplySettings(const DriverSettings& settings)
{
    const auto period = settings.find(driverpanel::kPeriodKey);
    int frames = 0;
    // A missing or unreadable period, or the one already chosen, ends here, so the host is not
    // asked to reset for nothing.
    if (period == settings.end() || !driverpanel::ParsePeriodFrames(period->second, frames) ||
        frames == m_chosenFrames)
        return;
    m_chosenFrames = frames;
    // The running block size is left alone; the host is asked to reset, and the new size counts
    // from the next init.
    if (m_pCallbacks != nullptr)
        m_pCallbacks->asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
}

bool CTestAsioDriver::Pump(long half, double limitSeconds)
{
    if (m_pCallbacks == nullptr)
        return false;
    long before = 0;
    {
        // The count is taken before the host is called, because outputReady may come from within
        // the callback itself. Going from 4 to 5 there already satisfies the wait below, so that
        // notification is not lost.
        std::lock_guard<std::mutex> lock(m_mutex);
        before = m_readyCount;
    }
    // The host is asked on each block which of the two callbacks it wants; without asioMessage it
    // gets the plain bufferSwitch.
    const bool timeInfo = m_pCallbacks->asioMessage != nullptr &&
                          m_pCallbacks->asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1;
    if (timeInfo)
    {
        m_time.timeInfo.samplePosition = m_position;
        m_time.timeInfo.sampleRate = m_setup.rateHz;
        m_pCallbacks->bufferSwitchTimeInfo(&m_time, half, ASIOFalse);
    }
    else
        m_pCallbacks->bufferSwitch(half, ASIOFalse);
    // Advanced after the callback, so the host sees the position of the block's first sample: 0,
    // 256, 512 with blocks of 256.
    m_position += m_setup.blockFrames;
    std::unique_lock<std::mutex> lock(m_mutex);
    // False means no outputReady came within the limit. A setup without supportsOutputReady never
    // raises the count, so Pump then waits out the whole limit.
    return m_ready.wait_for(lock, std::chrono::duration<double>(limitSeconds),
                            [&] { return m_readyCount != before; });
}

const std::vector<unsigned char>& CTestAsioDriver::HalfBytes(long channel, long half) const
{
    // Output channel 1, half 0 is entry 2. The reference is good only until the buffers are
    // created anew or disposed of.
    return m_halves[static_cast<size_t>(2 * channel + half)];
}
