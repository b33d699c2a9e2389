/*
 * Plays a sine over two threads: Start and Stop run on the caller's, while Render fills the
 * buffers on its own. The driver's callbacks only pass on which half is due, through the atomics
 * m_half and m_switches, and wake Render. They carry no object pointer, so they reach the host
 * through g_pHost, which must stay set as long as the driver can call.
 */
#include "support/SineAsioHost.h"

#include "platform/audio/AsioFunctions.h"
#include "platform/audio/vmSampleConversion.h"

#include <chrono>
#include <cmath>

using namespace asio;

namespace
{
SineAsioHost* g_pHost = nullptr;
}

SineAsioHost::SineAsioHost(double freqHz, float amplitude) : m_freqHz(freqHz), m_amplitude(amplitude)
{
    g_pHost = this;
    m_drivers.MakeProcessWide();
    m_callbacks.bufferSwitch = &SineAsioHost::OnBufferSwitch;
    m_callbacks.bufferSwitchTimeInfo = &SineAsioHost::OnBufferSwitchTimeInfo;
    m_callbacks.sampleRateDidChange = &SineAsioHost::OnRateChange;
    m_callbacks.asioMessage = &SineAsioHost::OnMessage;
}

SineAsioHost::~SineAsioHost()
{
    // Stop must come before ASIOExit, and g_pHost is cleared last because the callbacks use it
    // unchecked.
    Stop();
    ASIOExit();
    g_pHost = nullptr;
}

bool SineAsioHost::Fail(const std::string& step, long code)
{
    m_error = step + " failed with " + std::to_string(code);
    return false;
}

bool SineAsioHost::Start(const char* driverName)
{
    if (!m_drivers.loadDriver(driverName))
        return Fail(std::string("loading ") + driverName, -999);
    if (const ASIOError e = ASIOInit(&m_info); e != ASE_OK)
        return Fail(std::string("init (") + m_info.errorMessage + ")", e);
    long inputs = 0, outputs = 0, minSize = 0, maxSize = 0, granularity = 0;
    if (const ASIOError e = ASIOGetChannels(&inputs, &outputs); e != ASE_OK || outputs <= 0)
        return Fail("channels", e);
    if (const ASIOError e = ASIOGetBufferSize(&minSize, &maxSize, &m_blockFrames, &granularity); e != ASE_OK)
        return Fail("buffer size", e);
    if (const ASIOError e = ASIOGetSampleRate(&m_rateHz); e != ASE_OK)
        return Fail("sample rate", e);
    m_outputReady = ASIOOutputReady() == ASE_OK;
    m_buffers.assign(static_cast<size_t>(outputs), ASIOBufferInfo{});
    for (long c = 0; c < outputs; ++c)
        m_buffers[static_cast<size_t>(c)].channelNum = c;
    if (const ASIOError e = ASIOCreateBuffers(m_buffers.data(), outputs, m_blockFrames, &m_callbacks);
        e != ASE_OK)
        return Fail("create buffers", e);
    m_types.clear();
    for (long c = 0; c < outputs; ++c)
    {
        ASIOChannelInfo channel;
        channel.channel = c;
        if (const ASIOError e = ASIOGetChannelInfo(&channel); e != ASE_OK)
            return Fail("channel info", e);
        m_types.push_back(channel.type);
    }
    m_work.assign(static_cast<size_t>(m_blockFrames), 0.0f);
    m_end = false;
    m_switches = 0;
    // Render reads m_buffers, m_types and m_work, so they are filled first. If ASIOStart then
    // fails, the thread keeps waiting until Stop joins it.
    m_thread = std::thread(&SineAsioHost::Render, this);
    if (const ASIOError e = ASIOStart(); e != ASE_OK)
        return Fail("start", e);
    m_started = true;
    return true;
}

void SineAsioHost::Stop()
{
    // The switches end first, then the thread, then the buffers, since Render writes into them.
    // Apart from ASIOStop, the steps also run after a Start that failed midway.
    if (m_started)
        ASIOStop();
    m_started = false;
    m_end = true;
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    ASIODisposeBuffers();
}

std::vector<long> SineAsioHost::Messages() const
{
    std::lock_guard<std::mutex> lock(m_messageMutex);
    return m_messages;
}

void SineAsioHost::Signal(long half)
{
    // The half is stored before the count rises, so when Render sees the new count it reads this
    // half or a newer one.
    m_half = half;
    m_switches.fetch_add(1);
    m_wake.notify_one();
}

void SineAsioHost::OnBufferSwitch(long half, ASIOBool)
{
    g_pHost->Signal(half);
}

ASIOTime* SineAsioHost::OnBufferSwitchTimeInfo(ASIOTime* time, long half, ASIOBool)
{
    g_pHost->Signal(half);
    return time;
}

void SineAsioHost::OnRateChange(ASIOSampleRate) {}

long SineAsioHost::OnMessage(long selector, long value, void*, double*)
{
    // Support queries and the time info question are answered without being recorded; other
    // selectors end up in m_messages.
    if (selector == kAsioSelectorSupported)
        return value == kAsioResetRequest || value == kAsioSupportsTimeInfo ? 1 : 0;
    if (selector == kAsioSupportsTimeInfo)
        return 1;
    std::lock_guard<std::mutex> lock(g_pHost->m_messageMutex);
    g_pHost->m_messages.push_back(selector);
    return selector == kAsioResetRequest ? 1 : 0;
}

void SineAsioHost::Render()
{
    long seen = 0; // a switch that comes before this thread runs still counts
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_end)
    {
        // Signal notifies without holding m_mutex, so a notify can fall between the check and the
        // sleep; the 50 ms limit bounds that delay.
        if (!m_wake.wait_for(lock, std::chrono::milliseconds(50),
                             [&] { return m_end || m_switches.load() != seen; }))
            continue;
        if (m_end)
            break;
        // Takes over the whole count, so switches that piled up give one block: with seen at 4 and
        // the count at 6, only the latest half is written.
        seen = m_switches.load();
        const long half = m_half.load();
        // Radians per sample: 441 Hz at 44100 Hz gives 2 pi / 100, a cycle every 100 samples.
        // m_phase carries on between blocks, so the sine does not jump at their borders.
        const double step = 2.0 * M_PI * m_freqHz / m_rateHz;
        for (float& x : m_work)
        {
            x = m_amplitude * static_cast<float>(std::sin(m_phase));
            m_phase = std::fmod(m_phase + step, 2.0 * M_PI);
        }
        for (size_t c = 0; c < m_buffers.size(); ++c)
            ConvertToDriverSamples(m_work.data(), static_cast<int>(m_blockFrames), m_types[c],
                                   m_buffers[c].buffers[half]);
        m_blocks.fetch_add(1);
        if (m_outputReady)
            ASIOOutputReady();
    }
}
