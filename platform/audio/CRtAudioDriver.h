#pragma once
// A driver over RtAudio: an ALSA or PulseAudio output of this machine, two channels of 32-bit integers, at
// 44100 Hz when the device can. Its panel offers the output devices and the period (256 frames unless
// chosen otherwise); a chosen device that is not present any more gives the default output, and the device
// may round the period to one it can run. (JACK has a driver of its own, CJackDriver: it must know when the
// server goes away.) Main thread for the driver calls; RtAudio's callback thread runs
// CPeriodDriver::RunPeriod only.

#include "platform/audio/CPeriodDriver.h"

#include <memory>
#include <string>
#include <utility>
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
    DriverPanel GetPanel() override;
    void ApplySettings(const DriverSettings& settings) override;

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
    // The devices with two outputs or more, by id and name.
    std::vector<std::pair<unsigned int, std::string>> OutputDevices() const;
    unsigned int ChosenOrDefaultDevice() const;

    RtAudioBackEnd m_backEnd;
    std::unique_ptr<RtAudio> m_pRtAudio;
    unsigned int m_device = 0;
    std::string m_deviceName;
    std::vector<unsigned int> m_rates;
    std::string m_chosenDevice; // empty: the default output
    int m_chosenPeriodFrames;
    bool m_settingsChanged = false; // the open stream runs on the device or period chosen before
};
