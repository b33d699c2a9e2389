#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/CPlugIn.h"
#include "tests/support/MidiTestSupport.h"
#include "tests/support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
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

double SecondsOf(CPlugIn& plugin, float** outputs, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    plugin.processReplacing(nullptr, outputs, frames);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A host that changes the rate while the instance runs, a chord playing: the time of the first block of 256
// frames at the argument's rate, the factory programs taken in turn. The rate-dependent tables and delay
// lines are rebuilt in the rate call, so this block costs what a block with cold caches costs (the rebuild
// has just swept megabytes through them): "ordinary_us" is the median of the 15 blocks after it,
// "first_per_ordinary" the ratio (about 5 to 8; a rebuild inside the block would show as hundreds).
void BM_FirstBlockAfterRateChange(benchmark::State& state)
{
    static wxInitializer toolkit;
    constexpr int kBlockFrames = 256;
    auto plugin = testsupport::MakePlugIn();
    plugin->setBlockSize(kBlockFrames);
    plugin->resume();
    const int programs = plugin->GetProgramMgr()->GetProgramCount();
    miditest::HostEvents chord;
    chord.Midi(0, 0x90, 48, 100).Midi(0, 0x90, 55, 100).Midi(0, 0x90, 64, 100);
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float* outputs[2] = {left.data(), right.data()};
    std::vector<double> after(15);
    double ordinarySum = 0.0, ratioSum = 0.0;
    int program = 0;
    for (auto _ : state)
    {
        plugin->setSampleRate(static_cast<float>(kSampleRate));
        plugin->setProgram(program);
        program = (program + 1) % programs;
        plugin->processEvents(chord.Get());
        for (int block = 0; block < 15; ++block)
            plugin->processReplacing(nullptr, outputs, kBlockFrames);
        plugin->setSampleRate(static_cast<float>(state.range(0)));

        const double first = SecondsOf(*plugin, outputs, kBlockFrames);
        state.SetIterationTime(first);
        for (double& seconds : after)
            seconds = SecondsOf(*plugin, outputs, kBlockFrames);
        std::nth_element(after.begin(), after.begin() + 7, after.end());
        ordinarySum += after[7];
        ratioSum += first / after[7];
        benchmark::DoNotOptimize(left.data());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ordinary_us"] = ordinarySum * 1e6 / iterations;
    state.counters["first_per_ordinary"] = ratioSum / iterations;
}
BENCHMARK(BM_FirstBlockAfterRateChange)
    ->Arg(96000)
    ->Arg(192000)
    ->UseManualTime()
    ->Iterations(64)
    ->Unit(benchmark::kMicrosecond);
} // namespace
