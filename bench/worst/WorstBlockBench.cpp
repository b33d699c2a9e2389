// virmol_worst_block [--repeats N] [--seconds S] [--program P|heavy] [--blocks 64,256] [--trace 1]
//
// The worst block a host's audio thread sees: every factory program and the heavy patch (bench/HeavyPatch.h)
// play one dense phrase at 48 kHz with 16 voices, in host blocks of 64 and 256 frames, and each block's
// processReplacing is timed. Per program and block size it prints the mean, the 99.9th percentile and the
// longest block in microseconds, the longest as a share of the block's duration, and where in the phrase it
// fell (so that a spike can be traced to the event that caused it).
//
// The phrase lasts 30 s by default (--seconds): long enough that the 99.9th percentile (the 23rd-longest of
// 22,500 blocks of 64 frames) measures the tail of the playing itself. Over a few seconds it would be one of
// the phrase's handful of one-off blocks (the first, the two program changes, the cluster), which the
// longest block and its share of the budget report on their own.
//
// The phrase (the same for every program, deterministic):
// - a five-note chord every 250 ms, held 900 ms: four chords overlap, more notes than the 16 voices, so the
//   voice manager steals all along and the load stays near its peak (the 99.9th percentile then shows
//   spikes rather than the phrase's own busier moments);
// - fast notes every 40 ms, held 60 ms, above the chords;
// - a cluster of 20 keys at 1.5 s, held 0.4 s;
// - the modulation wheel, controller 74, channel pressure and the pitch wheel swept every block;
// - a program change at 1/3 of the phrase (to the next program; the heavy patch goes to program 1) and the
//   program set again at 2/3 (the heavy patch through its preset chunk), as a host does between blocks.
// The host's floating-point mode is left as a thread starts (flush-to-zero off): the plug-in sets its own.
//
// The phrase is rendered N times (default 5) on a fresh instance each time, and for each block the fastest
// of the N counts: a spike that other load on the machine caused shows in one run only, one the engine
// causes shows in all. The last two columns give the longest block of any single run and where it fell.
// With --trace 1, each program's row is followed by what its blocks did: the mean and longest block by the
// number of ticks the block rendered and whether notes started in it, and the ten longest blocks with their
// ticks, note-ons and program changes (so that the tail can be traced to its cause).
// Not a test: the figures depend on the machine.

#include "bench/HeavyPatch.h"
#include "engine/instance/CPlugIn.h"
#include "tests/support/MidiTestSupport.h"
#include "tests/support/TestEnv.h"

#include <wx/init.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace
{
constexpr int kSampleRate = 48000;
constexpr int kProgramCount = 32;
constexpr int kHeavyPatch = -1;

struct Options
{
    bool trace = false;
    int repeats = 5;
    double seconds = 30.0;
    std::vector<int> programs;
    std::vector<int> blocks{64, 256};
};

// The note events of the phrase, in frames from its start.
struct NoteEvent
{
    long frame;
    int status;
    int note;
    int velocity;
};

std::vector<NoteEvent> MakeNotes(long frames)
{
    std::vector<NoteEvent> notes;
    const auto at = [](double seconds) { return static_cast<long>(seconds * kSampleRate); };
    const int chordShape[5] = {0, 4, 7, 11, 14};
    const int roots[4] = {48, 53, 45, 50};
    for (int chord = 0; at(0.25 * chord) < frames; ++chord)
        for (int interval : chordShape)
        {
            const int note = roots[chord % 4] + interval;
            notes.push_back({at(0.25 * chord), 0x90, note, 90});
            notes.push_back({at(0.25 * chord + 0.9), 0x80, note, 0});
        }
    for (int step = 0; at(0.04 * step) < frames; ++step)
    {
        const int note = 72 + (step * 7) % 19;
        notes.push_back({at(0.04 * step) + 7, 0x90, note, 60 + step % 60});
        notes.push_back({at(0.04 * step + 0.06) + 7, 0x80, note, 0});
    }
    for (int key = 0; key < 20; ++key)
    {
        notes.push_back({at(1.5) + 3, 0x90, 30 + 3 * key, 100});
        notes.push_back({at(1.9) + 3, 0x80, 30 + 3 * key, 0});
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.frame < b.frame; });
    return notes;
}

// A triangle 0..127 with the period given, in controller steps.
int Sweep(long frame, double periodSeconds)
{
    const double phase = std::fmod(static_cast<double>(frame) / (periodSeconds * kSampleRate), 1.0);
    return static_cast<int>(std::lround(127.0 * (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase)));
}

std::unique_ptr<CPlugIn> MakeInstance(int program, int blockFrames, std::vector<char>& heavyChunk)
{
    auto plugin = testsupport::MakePlugIn();
    plugin->setSampleRate(static_cast<float>(kSampleRate));
    plugin->setBlockSize(blockFrames);
    plugin->resume();
    if (program == kHeavyPatch)
    {
        // The patch alone, without the keys the throughput benchmark holds: the phrase plays its own, and
        // the first block should carry the phrase's first notes only.
        benchsupport::SetUpHeavyPatch(*plugin);
        void* pChunk = nullptr;
        const vst::int32 size = plugin->getChunk(&pChunk, true);
        heavyChunk.assign(static_cast<const char*>(pChunk), static_cast<const char*>(pChunk) + size);
        return plugin;
    }
    plugin->setProgram(program);
    plugin->GetGlobalParams()->SetParameterValue(CGlobalParamMgr::kVoicesId, 15.0f);
    return plugin;
}

// What a block of the phrase did, for the trace.
struct BlockEvents
{
    int ticks = 0;
    int noteOns = 0;
    bool programChange = false;
};

// Renders the phrase once; returns each block's time in microseconds (and, with pEvents, what each did).
std::vector<double> RenderPhrase(int program, int blockFrames, double seconds,
                                 std::vector<BlockEvents>* pEvents = nullptr)
{
    std::vector<char> heavyChunk;
    auto plugin = MakeInstance(program, blockFrames, heavyChunk);
    const long frames = static_cast<long>(seconds * kSampleRate);
    const std::vector<NoteEvent> notes = MakeNotes(frames);
    const long changeAt = frames / 3 / blockFrames * blockFrames;
    const long restoreAt = 2 * frames / 3 / blockFrames * blockFrames;
    std::vector<float> left(blockFrames), right(blockFrames);
    float* outputs[2] = {left.data(), right.data()};
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(frames / blockFrames + 1));
    std::size_t next = 0;
    for (long start = 0; start + blockFrames <= frames; start += blockFrames)
    {
        BlockEvents block;
        block.programChange = start == changeAt || start == restoreAt;
        if (start == changeAt)
            plugin->setProgram(program == kHeavyPatch ? 1 : (program + 1) % kProgramCount);
        if (start == restoreAt && program == kHeavyPatch)
            plugin->setChunk(heavyChunk.data(), static_cast<vst::int32>(heavyChunk.size()), true);
        else if (start == restoreAt)
            plugin->setProgram(program);
        miditest::HostEvents events;
        for (; next < notes.size() && notes[next].frame < start + blockFrames; ++next)
        {
            block.noteOns += notes[next].status == 0x90 ? 1 : 0;
            events.Midi(static_cast<int>(notes[next].frame - start), notes[next].status, notes[next].note,
                        notes[next].velocity);
        }
        events.Midi(0, 0xB0, 1, Sweep(start, 1.3));
        events.Midi(0, 0xB0, 74, Sweep(start, 0.7));
        events.Midi(0, 0xD0, Sweep(start, 2.1));
        events.Midi(0, 0xE0, 0, Sweep(start, 0.9));
        plugin->processEvents(events.Get());
        const int heldBefore = plugin->GetHeldFrames();
        const auto begin = std::chrono::steady_clock::now();
        plugin->processReplacing(nullptr, outputs, blockFrames);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        block.ticks = (blockFrames - heldBefore + plugin->GetHeldFrames()) /
                      std::max(1, plugin->GetSampleRateInfo().GetSamplesPerTick());
        if (pEvents != nullptr)
            pEvents->push_back(block);
    }
    return micros;
}

struct Figures
{
    double mean;
    double p999;
    double worst;
    std::size_t worstBlock;
};

Figures Summarise(const std::vector<double>& micros)
{
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    const auto worst = std::max_element(micros.begin(), micros.end());
    return {std::accumulate(micros.begin(), micros.end(), 0.0) / static_cast<double>(micros.size()),
            sorted[std::min(sorted.size() - 1, sorted.size() * 999 / 1000)], *worst,
            static_cast<std::size_t>(worst - micros.begin())};
}

std::string ProgramLabel(int program)
{
    if (program == kHeavyPatch)
        return "heavy patch";
    char name[64] = {};
    auto plugin = testsupport::MakePlugIn();
    plugin->getProgramNameIndexed(-1, program, name);
    return std::to_string(program) + " " + name;
}

// A chord's note-ons late in a block take effect at the next tick, so its voices render their first tick in
// the following block. Three blocks later the ticks fall as they did (three host blocks of 64 or 256 frames
// hold a whole number of 48-frame ticks) and the same voices play on without new notes: the difference
// between the two is what a voice's first tick costs beyond its steady ones.
void PrintFirstTicks(const std::vector<double>& micros, const std::vector<BlockEvents>& events)
{
    constexpr int kChordNotes = 5;
    constexpr std::size_t kLater = 3;
    const auto quiet = [&events](std::size_t i)
    { return events[i].noteOns == 0 && !events[i].programChange; };
    double first = 0.0;
    double later = 0.0;
    int count = 0;
    for (std::size_t i = 1; i + kLater < micros.size(); ++i)
    {
        if (events[i - 1].noteOns < kChordNotes || events[i + kLater].ticks != events[i].ticks)
            continue;
        bool steady = true;
        for (std::size_t k = i; k <= i + kLater; ++k)
            steady = steady && quiet(k);
        if (!steady)
            continue;
        first += micros[i];
        later += micros[i + kLater];
        ++count;
    }
    if (count > 0)
        std::printf(
            "    first tick of a chord's voices: %d blocks, mean %7.1f; same voices %zu blocks later %7.1f\n",
            count, first / count, kLater, later / count);
}

// The blocks by kind (ticks rendered, notes started or not), then the first tick of a chord's voices against
// their steady ticks, then the ten longest.
void PrintTrace(const std::vector<double>& micros, const std::vector<BlockEvents>& events, int blockFrames)
{
    struct Kind
    {
        int count = 0;
        double sum = 0.0;
        double longest = 0.0;
    };
    int mostTicks = 0;
    for (const BlockEvents& block : events)
        mostTicks = std::max(mostTicks, block.ticks);
    std::vector<std::array<Kind, 2>> kinds(static_cast<std::size_t>(mostTicks) + 1);
    for (std::size_t i = 0; i < micros.size(); ++i)
    {
        Kind& kind =
            kinds[static_cast<std::size_t>(std::max(events[i].ticks, 0))][events[i].noteOns > 0 ? 1 : 0];
        ++kind.count;
        kind.sum += micros[i];
        kind.longest = std::max(kind.longest, micros[i]);
    }
    for (std::size_t ticks = 0; ticks < kinds.size(); ++ticks)
        for (int notes = 0; notes < 2; ++notes)
            if (kinds[ticks][notes].count > 0)
                std::printf("    %zu tick(s)%s: %5d blocks, mean %7.1f, max %7.1f\n", ticks,
                            notes != 0 ? ", note-ons" : "          ", kinds[ticks][notes].count,
                            kinds[ticks][notes].sum / kinds[ticks][notes].count, kinds[ticks][notes].longest);
    PrintFirstTicks(micros, events);
    std::vector<std::size_t> order(micros.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::size_t shown = std::min<std::size_t>(10, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                      [&micros](std::size_t a, std::size_t b) { return micros[a] > micros[b]; });
    for (std::size_t k = 0; k < shown; ++k)
    {
        const std::size_t i = order[k];
        std::printf("    block %5zu at %6.3f s: %7.1f us, %d tick(s), %d note-on(s)%s\n", i,
                    static_cast<double>(i) * blockFrames / kSampleRate, micros[i], events[i].ticks,
                    events[i].noteOns, events[i].programChange ? ", program change" : "");
    }
}

void Measure(int program, int blockFrames, const Options& options)
{
    std::vector<double> fastest;
    std::vector<BlockEvents> events;
    Figures worstRun{0.0, 0.0, 0.0, 0};
    for (int run = 0; run < options.repeats; ++run)
    {
        events.clear();
        const std::vector<double> micros = RenderPhrase(program, blockFrames, options.seconds, &events);
        const Figures figures = Summarise(micros);
        if (figures.worst > worstRun.worst)
            worstRun = figures;
        if (fastest.empty())
            fastest = micros;
        for (std::size_t i = 0; i < micros.size(); ++i)
            fastest[i] = std::min(fastest[i], micros[i]);
    }
    const Figures f = Summarise(fastest);
    const double budget = 1e6 * blockFrames / kSampleRate;
    const auto seconds = [blockFrames](std::size_t block)
    { return static_cast<double>(block * static_cast<std::size_t>(blockFrames)) / kSampleRate; };
    std::printf("%-24.24s %5d %8.1f %8.1f %8.1f %6.1f%% %6.2f %7.3f %9.1f %7.3f\n",
                ProgramLabel(program).c_str(), blockFrames, f.mean, f.p999, f.worst, 100.0 * f.worst / budget,
                f.p999 / f.mean, seconds(f.worstBlock), worstRun.worst, seconds(worstRun.worstBlock));
    if (options.trace)
        PrintTrace(fastest, events, blockFrames);
    std::fflush(stdout);
}

std::vector<int> ParseList(const char* text)
{
    std::vector<int> values;
    for (const char* p = text; *p != '\0';)
    {
        char* end = nullptr;
        values.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p != '\0')
            break;
    }
    return values;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        if (name == "--repeats")
            options.repeats = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--seconds")
            options.seconds = std::max(1.0, std::atof(argv[i + 1]));
        else if (name == "--program")
            options.programs.push_back(std::strcmp(argv[i + 1], "heavy") == 0 ? kHeavyPatch
                                                                              : std::atoi(argv[i + 1]));
        else if (name == "--blocks")
            options.blocks = ParseList(argv[i + 1]);
        else if (name == "--trace")
            options.trace = std::atoi(argv[i + 1]) != 0;
        else
            return false;
    }
    if (argc % 2 == 0)
        return false;
    if (options.programs.empty())
    {
        options.programs.push_back(kHeavyPatch);
        for (int program = 0; program < kProgramCount; ++program)
            options.programs.push_back(program);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: virmol_worst_block [--repeats N] [--seconds S] [--program P|heavy] "
                             "[--blocks 64,256] [--trace 1]\n");
        return 2;
    }
    wxInitializer toolkit; // files, paths and the log of the instances
    std::printf("48 kHz, 16 voices, dense phrase of %.1f s, fastest of %d runs per block (us)\n",
                options.seconds, options.repeats);
    std::printf("%-24s %5s %8s %8s %8s %7s %6s %7s %9s %7s\n", "program", "block", "mean", "p99.9", "max",
                "budget", "p/mean", "at s", "max(any)", "at s");
    for (int blockFrames : options.blocks)
        for (int program : options.programs)
            Measure(program, blockFrames, options);
    return 0;
}
