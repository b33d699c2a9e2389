#include "platform/audio/CPeriodDriver.h"
#include "platform/audio/vmSampleConversion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kFrames = 256;
constexpr int kChannels = CPeriodDriver::kOutputs;

// A device whose periods the benchmark runs itself.
class BenchDriver : public CPeriodDriver
{
public:
    BenchDriver() : CPeriodDriver("Bench") {}
    asio::ASIOBool init(void*) override
    {
        SetDeviceFormat(44100.0, kFrames);
        return asio::ASIOTrue;
    }

protected:
    bool StartDevice() override { return true; }
    void StopDevice() override {}
    bool SupportsRate(double rateHz) const override { return rateHz == 44100.0; }
    bool ReopenAtRate(double) override { return true; }
};

long g_half = 0;
void RememberHalf(long half, asio::ASIOBool)
{
    g_half = half;
}

// One period of the standalone program's output path, without the engine: the host converts two channels
// of floats into the half it was given (32-bit integers) and marks it ready; the device's period copies it
// out and hands the host the other half.
void BM_DriverPipelinePeriod(benchmark::State& state)
{
    BenchDriver driver;
    driver.init(nullptr);
    asio::ASIOCallbacks callbacks;
    callbacks.bufferSwitch = &RememberHalf;
    asio::ASIOBufferInfo infos[kChannels];
    for (int c = 0; c < kChannels; ++c)
        infos[c].channelNum = c;
    driver.createBuffers(infos, kChannels, kFrames, &callbacks);
    driver.start();

    std::vector<float> work(kFrames);
    for (int i = 0; i < kFrames; ++i)
        work[static_cast<size_t>(i)] = 0.8f * std::sin(0.0627f * static_cast<float>(i));
    std::vector<std::int32_t> device(kChannels * kFrames);
    std::int32_t* const outputs[kChannels] = {device.data(), device.data() + kFrames};
    driver.RunPeriod(outputs, kFrames);
    for (auto _ : state)
    {
        for (int c = 0; c < kChannels; ++c)
            ConvertToDriverSamples(work.data(), kFrames, asio::ASIOSTInt32LSB, infos[c].buffers[g_half]);
        driver.outputReady();
        driver.RunPeriod(outputs, kFrames);
        benchmark::DoNotOptimize(device.data());
    }
    driver.disposeBuffers();
    state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
    state.counters["underruns"] = static_cast<double>(driver.Underruns());
}
BENCHMARK(BM_DriverPipelinePeriod);
} // namespace
