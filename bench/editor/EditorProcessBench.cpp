// The editor in a process of its own (VIRMOL_EDITOR=process) in the plain X11 test host: the first open and
// later opens, the time from a gauge drag to the host's automate, the time from the host's setParameter to
// the gauge's repaint, and the CPU the open editor process takes while nothing happens.
// Needs a display (Xvfb will do). The first open is the first of the benchmark's process only when it runs
// first:  DISPLAY=:n build/release/bench/virmol_editor_bench --benchmark_filter=EditorProcess

#include "tests/support/guihost/ChildProcesses.h"
#include "tests/support/guihost/EditorLayout.h"
#include "tests/support/guihost/EditorTestHost.h"
#include "tests/support/guihost/X11TestDisplay.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using guihost::Rgb;

constexpr int kHostX = 40;
constexpr int kHostY = 30;
constexpr Rgb kHostColour{90, 90, 90};
// LFO 1 "Rate": host parameter 4, the middle of its gauge, and the part of its row the gauge draws in.
constexpr int kLfo1Rate = guihost::editorlayout::kLfo1RateParameter;
constexpr int kGaugeX = guihost::editorlayout::kLfo1RateGaugeX;
constexpr int kGaugeY = guihost::editorlayout::kLfo1RateGaugeY;
constexpr int kRowX = guihost::editorlayout::kLfo1RateRowX;
constexpr int kRowY = guihost::editorlayout::kLfo1RateRowY;
constexpr int kRowWidth = guihost::editorlayout::kLfo1RateRowWidth;
constexpr int kRowHeight = guihost::editorlayout::kLfo1RateRowHeight;
// How long a measured step may take before it counts as lost (far beyond every target).
constexpr int kGiveUpMs = 3000;

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One connection for the whole run: a display whose last client leaves resets itself and refuses the next
// connection for a moment.
guihost::X11TestDisplay& Display()
{
    static guihost::X11TestDisplay display;
    return display;
}

// A host instance of its own with its window, the editor forced into a process of its own.
struct ProcessBench
{
    ProcessBench() : x11(Display())
    {
        setenv("VIRMOL_EDITOR", "process", 1);
        std::string error;
        library = vsthost::PluginLibrary::Open(VIRMOL_PLUGIN_PATH, error);
        if (library != nullptr)
            host = std::make_unique<guihost::EditorTestHost>(*library);
        if (x11.IsOpen())
            window = x11.CreateHostWindow(kHostX, kHostY, 900, 700, kHostColour);
    }
    ~ProcessBench()
    {
        host.reset();
        if (window != 0)
            x11.DestroyWindow(window);
        unsetenv("VIRMOL_EDITOR");
    }
    bool Ready() const { return host != nullptr && host->Plugin() != nullptr && window != 0; }

    // Opens and waits until the editor has painted its corner; false when it did not within kGiveUpMs.
    bool OpenAndPaint()
    {
        x11.ClearWindow(window);
        if (host->Open(window) == 0)
            return false;
        return WaitPainted();
    }
    bool WaitPainted()
    {
        const auto end = Clock::now() + std::chrono::milliseconds(kGiveUpMs);
        while (Clock::now() < end)
        {
            if (!(x11.Pixel(kHostX + 10, kHostY + 10) == kHostColour))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::vector<Rgb> RateRow() { return x11.Pixels(kHostX + kRowX, kHostY + kRowY, kRowWidth, kRowHeight); }
    std::size_t AutomateCount() const { return host->Plugin()->AutomationLog().size(); }

    guihost::X11TestDisplay& x11;
    std::unique_ptr<vsthost::PluginLibrary> library;
    std::unique_ptr<guihost::EditorTestHost> host;
    unsigned long window = 0;
};

using guihost::ChildProcesses;

// The CPU seconds a process has taken (user and system, its ended threads included), from /proc/<pid>/stat.
double ProcessCpuSeconds(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index)
    {
        if (index == 14)
            user = std::stoull(field);
        if (index == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU time the process's running threads have had, in nanoseconds' resolution (schedstat).
double ThreadsCpuSeconds(int pid)
{
    double seconds = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns)
            seconds += static_cast<double>(ns) * 1e-9;
    }
    return seconds;
}

double SelfCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Percentiles(benchmark::State& state, std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}

// The effEditOpen call (the host's wait), and (painted_ms) until the editor's corner shows in the window.
void OpenTimes(benchmark::State& state, int warmOpens)
{
    ProcessBench bench;
    if (!bench.Ready())
        return state.SkipWithError("needs a display and the built plug-in");
    for (int i = 0; i < warmOpens; ++i)
    {
        bench.OpenAndPaint();
        bench.host->Close();
    }
    std::vector<double> painted;
    for (auto _ : state)
    {
        bench.x11.ClearWindow(bench.window);
        const Clock::time_point start = Clock::now();
        const bool opened = bench.host->Open(bench.window) != 0;
        const Clock::time_point answered = Clock::now();
        const bool shown = opened && bench.WaitPainted();
        painted.push_back(MsBetween(start, Clock::now()));
        state.SetIterationTime(std::chrono::duration<double>(answered - start).count());
        bench.host->Close();
        if (!shown)
            return state.SkipWithError("the editor did not open or paint");
    }
    std::sort(painted.begin(), painted.end());
    state.counters["painted_min_ms"] = painted.front();
    state.counters["painted_max_ms"] = painted.back();
    if (!ChildProcesses().empty())
        state.SkipWithError("an editor process outlived its close");
}

void BM_EditorProcessFirstOpen(benchmark::State& state)
{
    OpenTimes(state, 0);
}
BENCHMARK(BM_EditorProcessFirstOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EditorProcessLaterOpen(benchmark::State& state)
{
    OpenTimes(state, 1);
}
BENCHMARK(BM_EditorProcessLaterOpen)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// One iteration is one step of a drag on LFO 1 "Rate" (the pointer 4 px up or back down, the button held, at
// a moment of its own between two idle calls), timed until the host's automate(4, v) for it arrives. The host calls effEditIdle every state.range(0) ms:
// a host's period (20) or at once (1), which shows the link's own part.
void BM_EditorProcessDragToAutomate(benchmark::State& state)
{
    const int idlePeriodMs = static_cast<int>(state.range(0));
    ProcessBench bench;
    if (!bench.Ready())
        return state.SkipWithError("needs a display and the built plug-in");
    bench.host->Plugin()->SetParameter(kLfo1Rate, 0.5f);
    if (!bench.OpenAndPaint())
        return state.SkipWithError("the editor did not open");
    bench.host->IdleFor(500);
    bench.x11.MovePointer(kHostX + kGaugeX, kHostY + kGaugeY);
    bench.x11.SetButton(true);
    bench.host->IdleFor(200);
    std::vector<double> latencies;
    int step = 0;
    Clock::time_point nextIdle = Clock::now();
    std::minstd_rand random(4);
    for (auto _ : state)
    {
        // The pointer moves at any moment between two of the host's idle calls, as a hand does.
        const Clock::time_point moveAt =
            nextIdle - std::chrono::milliseconds(idlePeriodMs) +
            std::chrono::microseconds(static_cast<int>(random() % static_cast<unsigned>(idlePeriodMs * 1000)));
        while (Clock::now() < moveAt)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (Clock::now() >= nextIdle)
        {
            bench.host->Idle();
            nextIdle = Clock::now() + std::chrono::milliseconds(idlePeriodMs);
        }
        const std::size_t before = bench.AutomateCount();
        ++step;
        const Clock::time_point start = Clock::now();
        bench.x11.MovePointer(kHostX + kGaugeX, kHostY + kGaugeY - (step % 2 == 1 ? 4 : 0));
        bool arrived = false;
        while (!arrived && MsBetween(start, Clock::now()) < kGiveUpMs)
        {
            const Clock::time_point now = Clock::now();
            if (now >= nextIdle)
            {
                bench.host->Idle();
                nextIdle = now + std::chrono::milliseconds(idlePeriodMs);
                arrived = bench.AutomateCount() > before;
            }
            if (!arrived)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double ms = MsBetween(start, Clock::now());
        state.SetIterationTime(ms / 1000.0);
        if (!arrived)
        {
            bench.x11.SetButton(false);
            return state.SkipWithError("a drag step never reached the host");
        }
        latencies.push_back(ms);
    }
    bench.x11.SetButton(false);
    bench.host->IdleFor(200);
    bench.host->Close();
    Percentiles(state, latencies);
}
BENCHMARK(BM_EditorProcessDragToAutomate)->Arg(1)->Arg(20)->Iterations(40)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// One iteration is a host setParameter(4, v) (v alternating between 0.1 and 0.9) timed until the pixels of
// the gauge's row differ from before on the screen (read every ms); the host calls effEditIdle every 20 ms.
void BM_EditorProcessSetParameterToGauge(benchmark::State& state)
{
    ProcessBench bench;
    if (!bench.Ready())
        return state.SkipWithError("needs a display and the built plug-in");
    bench.host->Plugin()->SetParameter(kLfo1Rate, 0.1f);
    if (!bench.OpenAndPaint())
        return state.SkipWithError("the editor did not open");
    bench.host->IdleFor(500);
    std::vector<double> latencies;
    int step = 0;
    for (auto _ : state)
    {
        const std::vector<Rgb> before = bench.RateRow();
        ++step;
        // Not in step with the editor's tick: a host's changes come at any moment.
        const Clock::time_point start = Clock::now();
        bench.host->Plugin()->SetParameter(kLfo1Rate, step % 2 == 1 ? 0.9f : 0.1f);
        Clock::time_point nextIdle = start + std::chrono::milliseconds(guihost::EditorTestHost::kIdlePeriodMs);
        bool changed = false;
        while (!changed && MsBetween(start, Clock::now()) < kGiveUpMs)
        {
            if (Clock::now() >= nextIdle)
            {
                bench.host->Idle();
                nextIdle += std::chrono::milliseconds(guihost::EditorTestHost::kIdlePeriodMs);
            }
            changed = bench.RateRow() != before;
            if (!changed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double ms = MsBetween(start, Clock::now());
        state.SetIterationTime(ms / 1000.0);
        if (!changed)
            return state.SkipWithError("the gauge never moved");
        latencies.push_back(ms);
        state.PauseTiming();
        // A pause of a length that does not divide the tick, so that the changes fall anywhere in it.
        bench.host->IdleFor(137 + 11 * (step % 7));
        state.ResumeTiming();
    }
    bench.host->Close();
    Percentiles(state, latencies);
}
BENCHMARK(BM_EditorProcessSetParameterToGauge)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// One iteration is two seconds of the host calling effEditIdle every 20 ms with the editor open and at rest;
// cpu_percent is the editor process's share of one core (from /proc/<pid>/stat), threads_cpu_percent the same
// from its running threads' schedstat (finer), host_cpu_percent the host's process (the plug-in's link thread
// included).
void BM_EditorProcessOpenIdle(benchmark::State& state)
{
    ProcessBench bench;
    if (!bench.Ready())
        return state.SkipWithError("needs a display and the built plug-in");
    if (!bench.OpenAndPaint())
        return state.SkipWithError("the editor did not open");
    const std::vector<int> children = ChildProcesses();
    if (children.size() != 1)
        return state.SkipWithError("not one editor process");
    const int pid = children.front();
    // The first paints and the toolkit's settling are not "at rest".
    bench.host->IdleFor(3000);
    double cpu = 0, threadsCpu = 0, hostCpu = 0, seconds = 0;
    for (auto _ : state)
    {
        const double cpuBefore = ProcessCpuSeconds(pid);
        const double threadsBefore = ThreadsCpuSeconds(pid);
        const double hostBefore = SelfCpuSeconds();
        const Clock::time_point start = Clock::now();
        bench.host->IdleFor(2000);
        seconds += MsBetween(start, Clock::now()) / 1000.0;
        cpu += ProcessCpuSeconds(pid) - cpuBefore;
        threadsCpu += ThreadsCpuSeconds(pid) - threadsBefore;
        hostCpu += SelfCpuSeconds() - hostBefore;
    }
    bench.host->Close();
    state.counters["cpu_percent"] = 100.0 * cpu / seconds;
    state.counters["threads_cpu_percent"] = 100.0 * threadsCpu / seconds;
    state.counters["host_cpu_percent"] = 100.0 * hostCpu / seconds;
}
BENCHMARK(BM_EditorProcessOpenIdle)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace
