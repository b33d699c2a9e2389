#pragma once
// A driver over RtAudio: the ALSA or PulseAudio default output of this machine, two channels of 32-bit
// integers, at 44100 Hz when the device can, 256 frames per period. (JACK has a driver of its own,
// CJackDriver: it must know when the server goes away.) Main thread for the driver calls; RtAudio's
// callback thread runs CPeriodDriver::RunPeriod only.

#include "platform/audio/CPeriodDriver.h"

#include <memory>
#include <vector>

class RtAudio;

enum class RtAudioBackEnd
{
    Alsa,
    Pulse
};

class CRtAudioDriver : public CPeriodDriver
{
public:
    explicit CRtAudioDriver(RtAudioBackEnd backEnd);
    ~CRtAudioDriver() override;

    asio::ASIOBool init(void* sysHandle) override;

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

    RtAudioBackEnd m_backEnd;
    std::unique_ptr<RtAudio> m_pRtAudio;
    unsigned int m_device = 0;
    std::vector<unsigned int> m_rates;
};
