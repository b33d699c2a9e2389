#include "engine/instance/CPlugIn.h"
#include "engine/instance/CPlugInDescriptor.h"
#include "tests/support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// The plug-in's own descriptor (its log included), as a host's instance and the editor process's mirror are
// built.
std::unique_ptr<CPlugIn> MakeInstance()
{
    return std::make_unique<CPlugIn>(&testsupport::SilentHost, MakeVirmolDescriptor());
}

// The first instance of a process, as the editor process builds its mirror: its memory fresh from the system,
// the tables every instance shares not made yet. The first only when run alone:
//   build/release/bench/virmol_bench --benchmark_filter=InstanceFirstBuild/
void BM_InstanceFirstBuild(benchmark::State& state)
{
    static wxInitializer toolkit;
    std::unique_ptr<CPlugIn> plugin;
    for (auto _ : state)
        plugin = MakeInstance();
}
BENCHMARK(BM_InstanceFirstBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

// The editor process's mirror as the first instance of its process: no factory bank and, with rendering 0, no
// delay memory. Alone as above, one argument at a time:
//   build/release/bench/virmol_bench --benchmark_filter=InstanceFirstBuildMirror/rendering:0/
void BM_InstanceFirstBuildMirror(benchmark::State& state)
{
    static wxInitializer toolkit;
    CPlugInDescriptor descriptor = MakeVirmolDescriptor();
    descriptor.m_factoryBank = false;
    descriptor.m_rendersAudio = state.range(0) == 1;
    std::unique_ptr<CPlugIn> plugin;
    for (auto _ : state)
        plugin = std::make_unique<CPlugIn>(&testsupport::SilentHost, descriptor);
}
BENCHMARK(BM_InstanceFirstBuildMirror)
    ->ArgName("rendering")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One instance built and deleted, as a host does for every instance of a session (and the editor process
// once at each open).
void BM_InstanceBuild(benchmark::State& state)
{
    static wxInitializer toolkit; // files, paths and the log of the instance
    for (auto _ : state)
    {
        std::unique_ptr<CPlugIn> plugin = MakeInstance();
        benchmark::DoNotOptimize(plugin.get());
        state.PauseTiming();
        plugin.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstanceBuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The build of the editor process's mirror: no factory bank and, with rendering 0, no delay memory; with
// rendering 1 the same build with the rings at full length, for comparison.
void BM_InstanceBuildMirror(benchmark::State& state)
{
    static wxInitializer toolkit;
    for (auto _ : state)
    {
        CPlugInDescriptor descriptor = MakeVirmolDescriptor();
        descriptor.m_factoryBank = false;
        descriptor.m_rendersAudio = state.range(0) == 1;
        std::unique_ptr<CPlugIn> plugin = std::make_unique<CPlugIn>(&testsupport::SilentHost, descriptor);
        benchmark::DoNotOptimize(plugin.get());
        state.PauseTiming();
        plugin.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstanceBuildMirror)
    ->ArgName("rendering")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The bank an instance hands its host (getChunk) and reads back (setChunk), as a host saves and loads a
// session and as the editor process takes the plug-in's state.
void BM_BankChunkRoundTrip(benchmark::State& state)
{
    static wxInitializer toolkit;
    std::unique_ptr<CPlugIn> source = MakeInstance();
    std::unique_ptr<CPlugIn> target = MakeInstance();
    const bool read = state.range(0) == 1;
    std::vector<std::uint8_t> bank;
    {
        void* chunk = nullptr;
        const vst::int32 size = source->getChunk(&chunk, false);
        const auto* bytes = static_cast<const std::uint8_t*>(chunk);
        bank.assign(bytes, bytes + size);
    }
    for (auto _ : state)
    {
        if (read)
            benchmark::DoNotOptimize(
                target->setChunk(bank.data(), static_cast<vst::int32>(bank.size()), false));
        else
        {
            // A value changed, so that the bank is written anew.
            state.PauseTiming();
            source->setParameter(4, source->getParameter(4) < 0.5f ? 0.75f : 0.25f);
            state.ResumeTiming();
            void* chunk = nullptr;
            benchmark::DoNotOptimize(source->getChunk(&chunk, false));
        }
    }
    state.counters["bank_kb"] = static_cast<double>(bank.size()) / 1024.0;
}
BENCHMARK(BM_BankChunkRoundTrip)->ArgName("read")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
