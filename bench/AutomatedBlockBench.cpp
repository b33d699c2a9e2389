#include "bench/HeavyPatch.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/instance/CPlugIn.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr int kSampleRate = 48000;
constexpr int kBlockFrames = 64;
constexpr int kSecondsPerIteration = 2;

// Automates every host parameter in a loop, as a host thread playing back dense automation does, until told
// to stop.
class AutomatingHost
{
public:
    explicit AutomatingHost(CPlugIn& plugin) : m_plugin(plugin), m_thread([this] { Run(); }) {}
    ~AutomatingHost()
    {
        m_stop.store(true);
        m_thread.join();
    }
    AutomatingHost(const AutomatingHost&) = delete;
    AutomatingHost& operator=(const AutomatingHost&) = delete;

private:
    void Run()
    {
        const int count = m_plugin.GetParamContainerMgr()->GetAutomatableCount();
        for (long round = 0; !m_stop.load(std::memory_order_relaxed); ++round)
            for (int index = 0; index < count; ++index)
                m_plugin.setParameter(index, 0.25f + 0.5f * static_cast<float>((round + index) % 16) / 15.0f);
    }

    CPlugIn& m_plugin;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The heavy patch (bench/HeavyPatch.h) with sixteen keys held at 48 kHz in blocks of 64 frames (1.33 ms of
// budget each) while a host thread automates every parameter. Reports the worst and the median block time
// in microseconds: the worst is what decides a drop-out, and it is what waits on the host thread show in.
void BM_HeavyPatchBlocksWhileHostAutomates(benchmark::State& state)
{
    static wxInitializer toolkit;
    auto plugin = benchsupport::MakeHeavyPatchPlugIn(kSampleRate, kBlockFrames);

    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, kBlockFrames);
    const AutomatingHost host(*plugin);
    std::vector<double> blockMicros;
    blockMicros.reserve(static_cast<std::size_t>(kSampleRate / kBlockFrames * kSecondsPerIteration) *
                        static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state)
    {
        for (int done = 0; done < kSampleRate * kSecondsPerIteration; done += kBlockFrames)
        {
            const auto start = std::chrono::steady_clock::now();
            plugin->processReplacing(nullptr, outputs, kBlockFrames);
            const auto end = std::chrono::steady_clock::now();
            blockMicros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        benchmark::DoNotOptimize(left.data());
    }
    std::sort(blockMicros.begin(), blockMicros.end());
    state.counters["worst_us"] = blockMicros.back();
    state.counters["median_us"] = blockMicros[blockMicros.size() / 2];
    state.counters["p999_us"] = blockMicros[blockMicros.size() * 999 / 1000];
    state.counters["budget_us"] = 1e6 * kBlockFrames / kSampleRate;
}
BENCHMARK(BM_HeavyPatchBlocksWhileHostAutomates)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace
