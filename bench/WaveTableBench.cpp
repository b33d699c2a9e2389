#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "tests/support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <random>
#include <vector>

namespace
{
// One rebuild of a custom wave's 19 mip levels from a drawn cycle, as the wave lab's render hands it over
// (off the audio thread). The cycle is a ramp with some noise on it, so every harmonic is present.
void BM_CustomWaveRebuild(benchmark::State& state)
{
    static wxInitializer toolkit; // the environment's log and paths
    auto env = testsupport::MakeEnv();
    vmWaveDescSet set(env.get());
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> points(vmWaveDescSet::kWaveSize);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(points.size()) + noise(random);
    for (auto _ : state)
        benchmark::DoNotOptimize(set.SetWave(points.data(), vmWaveDescSet::kWaveSize, 0.25f));
}
BENCHMARK(BM_CustomWaveRebuild)->Unit(benchmark::kMillisecond);
} // namespace
