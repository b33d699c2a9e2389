#pragma once
// A driver over RtAudio: the JACK, ALSA or PulseAudio output of this machine, two channels of 32-bit
// integers. Under JACK the program is the client "VirmolSolo" with the ports "outport 0" and "outport 1",
// and the period and rate are the server's; a server is never started (init is refused when none runs).
// ALSA and PulseAudio play on the default output at 44100 Hz when it can, 256 frames per period.
//
// A watcher thread of its own notices a device that stopped delivering periods (a server that went away)
// or changed its period, and asks the host to reset through its message callback (on the watcher thread,
// so a host must not stop the driver from inside that callback). Main thread for the
// driver calls; RtAudio's callback thread runs CPeriodDriver::RunPeriod only.

#include "platform/audio/CPeriodDriver.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RtAudio;

enum class RtAudioBackEnd
{
    Jack,
    Alsa,
    Pulse
};

class CRtAudioDriver : public CPeriodDriver
{
public:
    explicit CRtAudioDriver(RtAudioBackEnd backEnd);
    ~CRtAudioDriver() override;

    asio::ASIOBool init(void* sysHandle) override;

    static constexpr const char* kClientName = "VirmolSolo";

protected:
    bool StartDevice() override;
    void StopDevice() override;
    bool SupportsRate(double rateHz) const override;
    bool ReopenAtRate(double rateHz) override;

private:
    static int DeviceCallback(void* output, void* input, unsigned int frames, double streamTime,
                              unsigned int status, void* user);
    bool OpenStream(double rateHz);
    void CloseStream();
    void Watch();
    void StopWatcher();

    RtAudioBackEnd m_backEnd;
    std::unique_ptr<RtAudio> m_pRtAudio;
    unsigned int m_device = 0;
    std::vector<unsigned int> m_rates;

    std::thread m_watcher;
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchEnd = false;
};
