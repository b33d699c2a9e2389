#pragma once
// A driver for tests of hosts of the audio driver layer: channel counts, sample type, rates, buffer size
// and refusals are set up front; no thread of its own. Its panel offers the period as the ALSA driver's
// does: a chosen period takes effect at the next init, and a choice made while buffers exist asks the host
// for a reset. Pump(h) plays the driver's thread: it calls the
// host's buffer switch for half h and waits until the host calls outputReady. Every half starts filled with
// kSentinel bytes, so a test sees which bytes a host wrote. The device can go away and come back while the
// test runs (every driver made from one setup shares its deviceAway flag): init is refused meanwhile.

#include "platform/audio/CAsioDriver.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TestDriverSetup
{
    std::string name = "Test Driver";
    long inputs = 0;
    long outputs = 2;
    asio::ASIOSampleType type = asio::ASIOSTInt32LSB;
    double rateHz = 44100.0;
    std::vector<double> rates = {44100.0, 48000.0};
    long blockFrames = 64;
    bool refuseInit = false;
    std::string refusal = "the test driver refuses";
    bool refuseStart = false;
    bool supportsOutputReady = true;
    std::shared_ptr<std::atomic<bool>> deviceAway = std::make_shared<std::atomic<bool>>(false);
};

class CTestAsioDriver : public CAsioDriver
{
public:
    static constexpr unsigned char kSentinel = 0xA5;

    explicit CTestAsioDriver(TestDriverSetup setup);

    asio::ASIOBool init(void* sysHandle) override;
    void getDriverName(char* name) override;
    long getDriverVersion() override { return 7; }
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
    asio::ASIOError controlPanel() override { return asio::ASE_OK; }
    asio::ASIOError outputReady() override;
    DriverPanel GetPanel() override;
    void ApplySettings(const DriverSettings& settings) override;

    // Calls the host's buffer switch for half h; true once the host answered with outputReady within
    // limitSeconds.
    bool Pump(long half, double limitSeconds = 2.0);
    // The bytes of half h of output channel c.
    const std::vector<unsigned char>& HalfBytes(long channel, long half) const;
    bool Started() const { return m_started; }
    int InitCalls() const { return m_initCalls; }
    // The device's period changes (the host hears of it when it initialises the driver again).
    void SetBlockFrames(long frames) { m_setup.blockFrames = frames; }

private:
    TestDriverSetup m_setup;
    asio::ASIOCallbacks* m_pCallbacks = nullptr;
    std::vector<std::vector<unsigned char>> m_halves; // output channel c, half h at 2c + h
    asio::ASIOTime m_time;
    std::int64_t m_position = 0;
    bool m_started = false;
    bool m_refused = false; // the error message is the refusal's from then on
    int m_initCalls = 0;
    int m_chosenFrames = 0; // 0: the setup's
    std::mutex m_mutex;
    std::condition_variable m_ready;
    long m_readyCount = 0;
};
