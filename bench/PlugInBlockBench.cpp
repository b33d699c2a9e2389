#include "engine/core/instance/CPlugIn.h"
#include "tests/support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int kSampleRate = 44100;

// The block loop of a plug-in with no note playing: one second of audio at 44.1 kHz per iteration, in host
// blocks of the argument's size. The cost of the engine at rest, which every module added to the tick
// raises; "x_realtime" is how many seconds of audio one core renders per second.
void BM_PlugInIdleSecond(benchmark::State& state)
{
    static wxInitializer toolkit; // files, paths and the log of the instance
    auto plugin = testsupport::MakePlugIn();
    const int blockFrames = static_cast<int>(state.range(0));
    plugin->setSampleRate(static_cast<float>(kSampleRate));
    plugin->setBlockSize(blockFrames);
    plugin->resume();
    std::vector<float> left(blockFrames), right(blockFrames);
    float* outputs[2] = {left.data(), right.data()};
    for (auto _ : state)
    {
        for (int done = 0; done < kSampleRate; done += blockFrames)
            plugin->processReplacing(nullptr, outputs, std::min(blockFrames, kSampleRate - done));
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSampleRate);
    state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlugInIdleSecond)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);
} // namespace
