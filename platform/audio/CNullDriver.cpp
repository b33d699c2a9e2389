/*
 * Stands in for a sound device with a timer thread. StartDevice opens the optional WAV file and
 * launches KeepDeadlines, which calls RunPeriod once per period and feeds the result to the file;
 * StopDevice joins that thread before it closes the file, so the file is not closed under a
 * running Feed. Rate and period are constants, so init has nothing to open.
 */
#include "platform/audio/CNullDriver.h"

#include <chrono>

CNullDriver::CNullDriver(std::string wavPath) : CPeriodDriver("Null"), m_wavPath(std::move(wavPath))
{
    m_device.assign(static_cast<size_t>(kOutputs) * kPeriodFrames, 0);
}

CNullDriver::~CNullDriver()
{
    // Has to happen here, while StopDevice of this class can still be reached: it joins the period
    // thread before m_device and m_wav are destroyed.
    disposeBuffers();
}

asio::ASIOBool CNullDriver::init(void* /*sysHandle*/)
{
    SetDeviceFormat(kRateHz, kPeriodFrames);
    return asio::ASIOTrue;
}

DriverPanel CNullDriver::GetPanel()
{
    DriverPanel panel = CPeriodDriver::GetPanel();
    panel.push_back(driverpanel::Fact("Output", m_wavPath.empty() ? "none (plays into nothing)"
                                                                  : "WAV file " + m_wavPath));
    return panel;
}

bool CNullDriver::SupportsRate(double rateHz) const
{
    return rateHz == kRateHz;
}

bool CNullDriver::ReopenAtRate(double rateHz)
{
    return rateHz == kRateHz;
}

bool CNullDriver::StartDevice()
{
    if (!m_wavPath.empty() && !m_wav.Open(m_wavPath, static_cast<int>(kRateHz), kPeriodFrames))
    {
        SetError("Null: the file '" + m_wavPath + "' cannot be written");
        return false;
    }
    m_end.store(false);
    m_thread = std::thread(&CNullDriver::KeepDeadlines, this);
    return true;
}

void CNullDriver::StopDevice()
{
    m_end.store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_wav.Close();
}

// Deadlines follow from the start, not from the previous wake-up, so late wake-ups do not add up to drift.
void CNullDriver::KeepDeadlines()
{
    using Clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kPeriodFrames / kRateHz));
    std::int32_t* const channels[kOutputs] = {m_device.data(), m_device.data() + kPeriodFrames};
    const Clock::time_point begin = Clock::now();
    // The first period runs at once and n starts at 1, so the second is due at begin + period,
    // about 5.8 ms later (256 / 44100).
    for (std::int64_t n = 1; !m_end.load(std::memory_order_acquire); ++n)
    {
        RunPeriod(channels, kPeriodFrames);
        if (m_wav.IsOpen())
            m_wav.Feed(channels, kPeriodFrames);
        std::this_thread::sleep_until(begin + n * period);
    }
}
