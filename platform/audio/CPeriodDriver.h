#pragma once
// Base of the drivers whose device asks for each period through a callback that must fill the period's
// buffer before it returns (a JACK process callback, a sound server's pull, a timer). The host's model is
// different: it fills half h while the device plays the other one. The two meet in a one-period pipeline:
// at each device period the half the host marked ready at the previous period is played and the host is
// told to fill the other half; when the host has not marked it ready, silence is played (counted as an
// underrun) and the host is asked for the same half again. The host is therefore one period
// behind the device; getLatencies says so.
//
// While running, a watcher thread of the driver notices a device that went away or stopped delivering
// periods, or a period of another size, and asks the host to reset through its message callback (on the
// watcher thread, so a host must not stop the driver from inside that callback). It looks four times a
// second: often enough that a host hears of a lost device at once, seldom enough to cost nothing.
//
// Two output channels of 32-bit little-endian integers, no inputs. The device thread (RunPeriod) uses only
// atomics and the buffers allocated by createBuffers: it never locks, allocates or logs. Everything else is
// called on the host's main thread, except outputReady and getSamplePosition (the host's audio thread).

#include "platform/audio/CAsioDriver.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CPeriodDriver : public CAsioDriver
{
public:
    static constexpr int kOutputs = 2;

    explicit CPeriodDriver(std::string name);
    ~CPeriodDriver() override;

    void getDriverName(char* name) override;
    long getDriverVersion() override { return 1; }
    void getErrorMessage(char* message) override;
    asio::ASIOError start() override;
    asio::ASIOError stop() override;
    asio::ASIOError getChannels(long* numInputChannels, long* numOutputChannels) override;
    asio::ASIOError getLatencies(long* inputLatency, long* outputLatency) override;
    asio::ASIOError getBufferSize(long* minSize, long* maxSize, long* preferredSize,
                                  long* granularity) override;
    asio::ASIOError canSampleRate(asio::ASIOSampleRate sampleRate) override;
    asio::ASIOError getSampleRate(asio::ASIOSampleRate* sampleRate) override;
    asio::ASIOError setSampleRate(asio::ASIOSampleRate sampleRate) override;
    asio::ASIOError getSamplePosition(asio::ASIOSamples* samplePosition,
                                      asio::ASIOTimeStamp* timeStamp) override;
    asio::ASIOError getChannelInfo(asio::ASIOChannelInfo* info) override;
    asio::ASIOError createBuffers(asio::ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                                  asio::ASIOCallbacks* callbacks) override;
    asio::ASIOError disposeBuffers() override;
    asio::ASIOError controlPanel() override { return asio::ASE_NotPresent; }
    asio::ASIOError outputReady() override;
    // The rate and the period, both shown only.
    DriverPanel GetPanel() override;

    // Periods that played silence because the host had not handed its half over in time.
    std::int64_t Underruns() const { return m_underruns.load(std::memory_order_relaxed); }
    // True once the device was lost while running (reported to the host as a reset request).
    bool DeviceLost() const { return m_deviceLost.load(std::memory_order_acquire); }

    // One device period (device thread): fills outputs[0..kOutputs) with frames samples each and hands the
    // host its next half. A period of another length than the buffers' plays silence and asks the host to
    // build its buffers again: nothing is read or written past a half.
    void RunPeriod(std::int32_t* const* outputs, int frames);

protected:
    // Device operations of the concrete driver (main thread). StartDevice begins calling RunPeriod;
    // StopDevice returns once no RunPeriod is running or will run.
    virtual bool StartDevice() = 0;
    virtual void StopDevice() = 0;
    virtual bool SupportsRate(double rateHz) const = 0;
    // Reopens the (stopped) device at another rate; on success calls SetDeviceFormat.
    virtual bool ReopenAtRate(double rateHz) = 0;

    void SetDeviceFormat(double rateHz, int blockFrames);
    double RateHz() const { return m_rateHz; }
    int BlockFrames() const { return m_blockFrames; }
    void SetError(const std::string& message);
    // Asks the host to build its buffers again (a setting changed); nothing while it has none.
    void RequestReset();
    bool Running() const { return m_running.load(std::memory_order_acquire); }
    // True once the device told the concrete driver that it went away (a JACK server that stopped); the
    // watcher then reports it. Any thread.
    virtual bool DeviceGone() const { return false; }
    // False for a device that tells when it goes away and may pause without having gone (a JACK server):
    // then periods that stop coming are no reason for a reset.
    virtual bool WatchesForStalls() const { return true; }

private:
    std::int32_t* Half(int channel, int half);
    void ResetPipeline();
    void SignalHost(int half);
    void StartWatcher();
    void StopWatcher();
    void Watch();
    void ReportDeviceLost();

    std::string m_name;
    std::string m_error;
    double m_rateHz = 0.0;
    int m_blockFrames = 0;
    asio::ASIOCallbacks* m_pCallbacks = nullptr;
    bool m_hostTakesTimeInfo = false;
    std::vector<std::int32_t> m_halves; // channel-major: channel c, half h at (2c + h) x block
    asio::ASIOTime m_time;              // device thread only, handed to bufferSwitchTimeInfo

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_deviceLost{false};
    std::atomic<bool> m_lostReported{false};
    std::atomic<bool> m_periodSizeChanged{false};
    std::atomic<int> m_signalledHalf{-1}; // the half the host was last told to fill
    std::atomic<int> m_readyHalf{-1};     // the half the host said it filled
    std::atomic<std::int64_t> m_samplePosition{0};
    std::atomic<std::int64_t> m_periodStartNs{0};
    std::atomic<std::int64_t> m_underruns{0};
    std::atomic<std::int64_t> m_periods{0};

    std::thread m_watcher;
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchEnd = false;
};
