#pragma once

// Shared loop of the whole-instrument benchmarks: renders one second of audio per iteration in host blocks
// and reports it as a real-time factor (seconds of audio per CPU second).

#include "engine/instance/CPlugIn.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace benchsupport
{
constexpr int kSampleRate = 44100;
constexpr int kBlockFrames = 512;

inline void RenderSecondsAsRealTimeFactor(benchmark::State& state, CPlugIn& plugin)
{
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float* outputs[2] = {left.data(), right.data()};
    plugin.processReplacing(nullptr, outputs, kBlockFrames);
    for (auto _ : state)
    {
        for (int done = 0; done < kSampleRate; done += kBlockFrames)
            plugin.processReplacing(nullptr, outputs, std::min(kBlockFrames, kSampleRate - done));
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSampleRate);
    state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace benchsupport
