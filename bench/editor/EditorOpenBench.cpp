// The editor's cost in a plain X11 host: the first open (the toolkit's start included), later opens, and the
// CPU the open editor takes while nothing happens (effEditIdle every 20 ms, the 100 ms timer running).
// Needs a display (Xvfb will do):  DISPLAY=:n build/release/bench/virmol_editor_bench
//
// The first open's gl_probe counter is 1 when the X server did not yet hold the visuals GTK picks after
// probing the GL drivers (it keeps them on the root window for the X session): that open loaded the GL
// drivers as well, some 100-200 ms that a desktop pays once per session, at the first GTK 3 program. An Xvfb
// resets when its last client leaves, and so forgets them after every run of this program unless it was
// started with -noreset; compare first opens with the same gl_probe.

#include "tests/support/guihost/EditorTestHost.h"
#include "tests/support/guihost/X11TestDisplay.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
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

// The allocator's bytes in use: its arenas' chunks and the blocks it maps on their own.
double HeapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
}

double ResidentKb()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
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
    // GTK's choice of visuals, kept on the root window by an earlier GTK 3 program of the session.
    const bool probesGl = !bench.x11.RootHasProperty("GDK_VISUALS");
    for (auto _ : state)
        OpenEditor(bench);
    bench.host->Close(); // after the timed loop: not counted
    state.counters["gl_probe"] = probesGl ? 1 : 0;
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

// The memory the process keeps after open and close cycles: one iteration is 100 cycles after the first
// open. heap_kb is the growth of the allocator's in-use bytes (steadier: the resident size also follows the
// allocator's caching and the toolkit's pools), rss_kb that of the resident size.
void BM_EditorOpenCloseMemory(benchmark::State& state)
{
    EditorBench& bench = Bench();
    if (!bench.Ready())
        return state.SkipWithError("needs a display and the built plug-in");
    constexpr int kCycles = 100;
    const auto cycle = [&bench]
    {
        OpenEditor(bench);
        bench.host->Close();
        bench.host->Idle();
    };
    cycle(); // the first open builds what every later one shares
    double heapKb = 0;
    double residentKb = 0;
    for (auto _ : state)
    {
        const double heapBefore = HeapInUseKb();
        const double residentBefore = ResidentKb();
        for (int i = 0; i < kCycles; ++i)
            cycle();
        heapKb = HeapInUseKb() - heapBefore;
        residentKb = ResidentKb() - residentBefore;
    }
    state.counters["heap_kb"] = heapKb;
    state.counters["rss_kb"] = residentKb;
}
BENCHMARK(BM_EditorOpenCloseMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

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
