#pragma once
// A driver without a device, so that the standalone program runs on a machine without sound: a thread of
// its own keeps the period deadlines of a 44100 Hz, 256-frame, two-output device and plays into nothing.
// Main thread for the driver calls; its period thread runs CPeriodDriver::RunPeriod only.

#include "platform/audio/CPeriodDriver.h"

#include <atomic>
#include <thread>
#include <vector>

class CNullDriver : public CPeriodDriver
{
public:
    static constexpr double kRateHz = 44100.0;
    static constexpr int kPeriodFrames = 256;

    CNullDriver();
    ~CNullDriver() override;

    asio::ASIOBool init(void* sysHandle) override;

protected:
    bool StartDevice() override;
    void StopDevice() override;
    bool SupportsRate(double rateHz) const override;
    bool ReopenAtRate(double rateHz) override;

private:
    void KeepDeadlines();

    std::vector<std::int32_t> m_device; // the period the device would play, channel after channel
    std::thread m_thread;
    std::atomic<bool> m_end{false};
};
