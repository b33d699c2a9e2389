/*
 * Times two interchangeable one-pole cascade kernels, passed as template arguments so that both
 * run the same setup and loop.
 */
#include "engine/core/services/vmFloatModeGuard.h"
#include "engine/dsp/filter/vmOnePoleCascade.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// One tick at 192 kHz through the output bus's two high-pass sections, scalar and four-lane.
template <void (*Kernel)(vmOnePoleCascadeState&, int, float*, const float*, int)>
void BM_OnePoleCascade(benchmark::State& state)
{
    vmOnePoleCascadeState filter{};
    for (int k = 0; k < 4; ++k)
    {
        // b0 and b1 cancel on a constant input (0.99 - 0.99 = 0), which makes each section block
        // DC.
        filter.b0[k] = 0.99f;
        filter.b1[k] = -0.99f;
        filter.a1[k] = 0.98f;
    }
    // The fixed seed gives both kernels identical noise.
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> tick(192);
    for (float& v : tick)
        v = uniform(generator);
    vmFloatModeGuard flushToZero;
    for (auto _ : state)
    {
        // Input and output are one buffer, so each iteration filters the previous result, with the
        // filter state carried over.
        Kernel(filter, 1, tick.data(), tick.data(), static_cast<int>(tick.size()));
        benchmark::DoNotOptimize(tick.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tick.size()));
}
BENCHMARK(BM_OnePoleCascade<OnePoleCascadeScalar>);
BENCHMARK(BM_OnePoleCascade<OnePoleCascadeSse>);
} // namespace
