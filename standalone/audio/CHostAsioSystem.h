#pragma once
// The standalone program's audio output: loads the driver named in the setting "ASIO Driver Name", queries
// it, creates its buffers, runs the audio thread and starts the driver, raising its state 0 -> 1 -> 2 -> 3
// step by step (none, loaded and initialised, buffers created, running) and lowering it in reverse. A step
// that fails shows its box with the driver's own reason, returns its error and leaves the state where the
// step started; a later Start resumes from there.
//
// A driver that asks for a reset (its device went away, its period or rate changed, a setting of its panel
// changed) keeps being loaded: its buffers are built again after a new init, in which a driver whose device
// is still there keeps it (a JACK client keeps its ports and their connections) unless its panel's settings
// changed. A driver whose device is gone refuses that init; it is then awaited without a box: Poll, once a
// second, loads it again as soon as its device is back (a JACK server started again). So is the configured
// driver that cannot be loaded at start, after its box.
//
// Threads: Start, Stop, the dialogs and every box run on the main thread. The driver's callbacks run on its
// thread and only hand over: the half to the audio thread, a new rate and a restart to the main thread
// (restarting a driver from inside its own callback deadlocks JACK, and the toolkit is not thread-safe). The
// audio thread renders through the active engine proxy, which it reads atomically.

#include "platform/audio/AsioAbi.h"
#include "platform/audio/CAsioDrivers.h"
#include "standalone/host/CHostSingleton.h"
#include "standalone/host/CHostTimeInfo.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CHostAsioSystemThread;
class CHostAudioSource;
class wxWindow;

class CHostAsioSystem : public CAsioDrivers, public CHostSingleton<CHostAsioSystem>
{
public:
    enum EState
    {
        kNoDriver = 0,
        kDriverLoaded = 1,
        kBuffersCreated = 2,
        kRunning = 3,
    };

    CHostAsioSystem();
    ~CHostAsioSystem() override;

    // Raises the state as far as it goes; 0 on success, else the failing step's error. No driver configured:
    // ASE_NotPresent without a box.
    long Start();
    // Lowers the state: level 0 to no driver, 1 to a loaded driver, 2 to buffers created (3: nothing).
    long Stop(int level);
    long LoadDriver(const std::string& name);
    long QueryDriverSetup();
    long CreateBuffers();
    long DisposeBuffers();
    void ClearDriverState();

    // The proxy that renders from the next block on (null: silence); the engine hears the rate first.
    void SetPluginProxy(CHostAudioSource* proxy);
    // The driver dialog, followed by a restart.
    void SelectDriver(wxWindow* parent);
    // The driver's panel: what it runs on and, where the driver allows, settings to change. Changed settings
    // are stored (a group of the driver's name in the settings file, handed to the driver at every load)
    // and handed to the loaded driver, whose reset request initialises it again with them. Without a loaded
    // driver, a start is tried again.
    void OpenControlPanel();
    // Main thread, once a second: an awaited driver is loaded and started when its device is back.
    void Poll();
    // The driver asked for a reset: buffers built again, the driver initialised again (or awaited).
    void ResetDriver();
    bool IsAwaitingDriver() const { return !m_awaitedDriver.empty(); }

    int GetState() const { return m_state; }
    double GetSampleRate() const { return m_sampleRate.load(); }
    long GetBlockSize() const { return m_blockSize; }
    long GetOutputCount() const { return m_numOutputs; }
    bool IsAudioThreadRunning() const { return m_pThread != nullptr; }
    long GetBlockCount() const { return m_blockCount.load(); }
    CHostTimeInfo& GetTimeInfo() { return m_timeInfo; }
    const asio::ASIODriverInfo& GetDriverInfo() const { return m_driverInfo; }

    // The driver's callbacks (its thread).
    static void BufferSwitch(long half, asio::ASIOBool directProcess);
    static asio::ASIOTime* BufferSwitchTimeInfo(asio::ASIOTime* time, long half,
                                                asio::ASIOBool directProcess);
    static void SampleRateDidChange(asio::ASIOSampleRate rate);
    static long AsioMessage(long selector, long value, void* message, double* option);

    // The audio thread.
    void OnAudioThreadStart();
    void RenderBlock(long half);

    std::vector<std::string> DriverNames() const;
    std::string CurrentDriverName() const;

private:
    struct Channel
    {
        long number = 0;
        bool isInput = false;
        bool isActive = false;
        void* halves[2] = {};
        std::vector<float> work;
        long group = 0;
        asio::ASIOSampleType type = 0;
        std::string name;
    };

    void ShowFailure(const char* format, const std::string& name) const;
    // Why the driver failed, as the driver says it; empty when it says nothing.
    std::string DriverReason() const;
    long InitDriver();
    bool IsDriverName(const std::string& name) const;
    // Stores the settings chosen in the driver's panel and hands them to the driver.
    void ApplyDriverSettings(const std::string& driverName, const DriverSettings& settings);
    void RestartOnMainThread();
    long StartAudioThread();
    static bool IsEngineRate(double rateHz);

    int m_state = kNoDriver;
    asio::ASIOCallbacks m_callbacks;
    asio::ASIODriverInfo m_driverInfo;
    long m_numInputs = 0;
    long m_numOutputs = 0;
    long m_minSize = 0;
    long m_maxSize = 0;
    long m_preferredSize = 0;
    long m_granularity = 0;
    long m_blockSize = 0;
    long m_inputLatency = 0;
    long m_outputLatency = 0;
    std::atomic<double> m_sampleRate{0.0};
    // Set: the engine hears the rate before the next block.
    std::atomic<bool> m_rateChanged{false};
    bool m_outputReady = false;
    std::vector<Channel> m_inputs;
    std::vector<Channel> m_outputs;
    std::atomic<long> m_blockCount{0};
    std::atomic<CHostAudioSource*> m_pProxy{nullptr};
    std::atomic<bool> m_restartPending{false};
    // The driver whose device went away (or was not there at start), tried again by Poll; empty for none.
    std::string m_awaitedDriver;
    std::unique_ptr<CHostAsioSystemThread> m_pThread;
    CHostTimeInfo m_timeInfo;
};
