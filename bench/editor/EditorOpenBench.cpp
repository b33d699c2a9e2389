// The editor's cost in a plain X11 host: the first open (the toolkit's start included), later opens, and the
// CPU the open editor takes while nothing happens (effEditIdle every 20 ms, the 100 ms timer running).
// Needs a display (Xvfb will do):  DISPLAY=:n build/release/bench/virmol_editor_bench

#include "tests/support/guihost/EditorTestHost.h"
#include "tests/support/guihost/X11TestDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace
{
struct EditorBench
{
    EditorBench()
    {
        std::string error;
        library = vsthost::PluginLibrary::Open(VIRMOL_PLUGIN_PATH, error);
        if (library != nullptr)
            host = std::make_unique<guihost::EditorTestHost>(*library);
        if (x11.IsOpen())
            window = x11.CreateHostWindow(0, 0, 900, 700, {90, 90, 90});
    }
    bool Ready() const { return host != nullptr && host->Plugin() != nullptr && window != 0; }

    guihost::X11TestDisplay x11;
    std::unique_ptr<vsthost::PluginLibrary> library;
    std::unique_ptr<guihost::EditorTestHost> host;
    unsigned long window = 0;
};

// Made at the first benchmark and ended by main before it returns: a static would delete the plug-in during
// the process's exit, after the editor library's toolkit has gone, and crash there.
std::unique_ptr<EditorBench>& BenchInstance()
{
    static std::unique_ptr<EditorBench> bench;
    return bench;
}

EditorBench& Bench()
{
    std::unique_ptr<EditorBench>& bench = BenchInstance();
    if (bench == nullptr)
        bench = std::make_unique<EditorBench>();
    return *bench;
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Open until the first paint was asked for (the open call runs the toolkit's due work once).
void OpenEditor(EditorBench& bench)
{
    bench.host->Open(bench.window);
    bench.host->Idle();
}

void BM_EditorFirstOpen(benchmark::State& state)
{
    EditorBench& bench = Bench();
    if (!bench.Ready())
        return state.SkipWithError("needs a display and the built plug-in");
    for (auto _ : state)
        OpenEditor(bench);
    bench.host->Close(); // after the timed loop: not counted
}
BENCHMARK(BM_EditorFirstOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EditorLaterOpen(benchmark::State& state)
{
    EditorBench& bench = Bench();
    if (!bench.Ready())
        return state.SkipWithError("needs a display and the built plug-in");
    for (auto _ : state)
    {
        OpenEditor(bench);
        state.PauseTiming();
        bench.host->Close();
        bench.host->Idle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorLaterOpen)->Iterations(30)->Unit(benchmark::kMillisecond);

// One iteration is a second of the host calling effEditIdle every 20 ms; cpu_percent is the share of one core
// the whole process took (the instance's own threads included). The editor's share is the difference between
// the open and the closed editor.
void IdleSeconds(benchmark::State& state, bool editorOpen)
{
    EditorBench& bench = Bench();
    if (!bench.Ready())
        return state.SkipWithError("needs a display and the built plug-in");
    if (editorOpen)
        OpenEditor(bench);
    // The first paints are not "at rest" (idle calls of its own, so that a profiler can tell them apart).
    for (int i = 0; i < 150; ++i)
    {
        bench.host->Idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(guihost::EditorTestHost::kIdlePeriodMs));
    }
    double cpu = 0;
    for (auto _ : state)
    {
        const double before = ProcessCpuSeconds();
        bench.host->IdleFor(1000);
        cpu += ProcessCpuSeconds() - before;
    }
    if (editorOpen)
        bench.host->Close();
    state.counters["cpu_percent"] = 100.0 * cpu / static_cast<double>(state.iterations());
}

void BM_EditorClosedIdleSecond(benchmark::State& state)
{
    IdleSeconds(state, false);
}
BENCHMARK(BM_EditorClosedIdleSecond)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_EditorOpenIdleSecond(benchmark::State& state)
{
    IdleSeconds(state, true);
}
BENCHMARK(BM_EditorOpenIdleSecond)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The host closes and deletes its plug-in while the toolkit still runs.
    BenchInstance().reset();
    benchmark::Shutdown();
    return 0;
}
