#pragma once
// A small host of the audio driver layer for tests, doing what the standalone program's host does through
// the ASIO* functions: loads a driver by name from a process-wide CAsioDrivers, initialises it, queries
// channels, buffer size, rate and output-ready support, creates the output buffers, and runs an audio thread
// that, at each buffer switch, writes one block of a sine into the half it was given (converted to each
// channel's sample type) and calls ASIOOutputReady. One instance per process at a time (the callbacks are
// plain functions).

#include "platform/audio/AsioAbi.h"
#include "platform/audio/CAsioDrivers.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SineAsioHost
{
public:
    SineAsioHost(double freqHz, float amplitude);
    ~SineAsioHost();

    // Loads, initialises and starts the driver; false with Error() on the first failing step.
    bool Start(const char* driverName);
    void Stop();

    const std::string& Error() const { return m_error; }
    double RateHz() const { return m_rateHz; }
    long BlockFrames() const { return m_blockFrames; }
    const asio::ASIODriverInfo& Info() const { return m_info; }
    std::vector<long> Messages() const;
    long Blocks() const { return m_blocks.load(); }

private:
    static void OnBufferSwitch(long half, asio::ASIOBool direct);
    static asio::ASIOTime* OnBufferSwitchTimeInfo(asio::ASIOTime* time, long half, asio::ASIOBool direct);
    static void OnRateChange(asio::ASIOSampleRate rate);
    static long OnMessage(long selector, long value, void* message, double* opt);
    void Signal(long half);
    void Render();
    bool Fail(const std::string& step, long code);

    CAsioDrivers m_drivers;
    double m_freqHz;
    float m_amplitude;
    double m_phase = 0.0;
    asio::ASIODriverInfo m_info;
    asio::ASIOCallbacks m_callbacks;
    std::vector<asio::ASIOBufferInfo> m_buffers;
    std::vector<asio::ASIOSampleType> m_types;
    std::vector<float> m_work;
    double m_rateHz = 0.0;
    long m_blockFrames = 0;
    bool m_outputReady = false;
    bool m_started = false;
    std::string m_error;

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_end{false};
    std::atomic<long> m_switches{0};
    std::atomic<long> m_half{0};
    std::atomic<long> m_blocks{0};
    mutable std::mutex m_messageMutex;
    std::vector<long> m_messages;
};
