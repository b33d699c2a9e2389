#pragma once
// A driver without a device, so that the standalone program runs on a machine without sound: a thread of
// its own keeps the period deadlines of a 44100 Hz, 256-frame, two-output device and plays into nothing, or,
// when given a path, into a 16-bit stereo WAV file (written by a thread of the file's own, CWavTap).
// Main thread for the driver calls; its period thread runs CPeriodDriver::RunPeriod only.

#include "platform/audio/CPeriodDriver.h"
#include "platform/audio/CWavTap.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class CNullDriver : public CPeriodDriver
{
public:
    static constexpr double kRateHz = 44100.0;
    static constexpr int kPeriodFrames = 256;

    // wavPath: where to write what it plays from each start to the next stop; empty for nowhere.
    explicit CNullDriver(std::string wavPath = std::string());
    ~CNullDriver() override;

    asio::ASIOBool init(void* sysHandle) override;
    // Its fixed rate and period and where it plays to; nothing to change.
    DriverPanel GetPanel() override;

protected:
    bool StartDevice() override;
    void StopDevice() override;
    bool SupportsRate(double rateHz) const override;
    bool ReopenAtRate(double rateHz) override;

private:
    void KeepDeadlines();

    std::string m_wavPath;
    CWavTap m_wav;
    std::vector<std::int32_t> m_device; // the period the device would play, channel after channel
    std::thread m_thread;
    std::atomic<bool> m_end{false};
};
