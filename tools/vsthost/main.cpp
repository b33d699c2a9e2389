// vsthost: loads a VST 2.4 plug-in the way a Linux host does and either prints what a host learns about it
// or renders a few held notes into a WAV file.

#include "tools/vsthost/VstHost.h"
#include "tools/vsthost/WavWriter.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Scripts can tell the two apart: 1 means the work itself failed, 2 means the command line was
// wrong.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kNoteVelocity = 100;
// Notes are held for this share of the rendering; the rest lets their release ring out.
constexpr double kHeldShare = 0.75;
// Keeps the frame count an int and the rendering in memory (about 1 GiB of floats).
constexpr int kMaxFrames = 1 << 27;

const char* const kUsage =
    "usage:\n"
    "  vsthost info <plugin.so>\n"
    "      prints what a host learns about the plug-in\n"
    "  vsthost render <plugin.so> <out.wav> [--rate R] [--block N] [--seconds S] [--float]\n"
    "                 [--notes \"60,64,67\"] [--repeat F] [--phrase] [--hold] [--program P] "
    "[--version-answer V]\n"
    "                 [--chunk FILE] [--time]\n"
    "      plays the notes (velocity 100) for most of S seconds, then releases them;\n"
    "      with --hold, holds them to the end instead;\n"
    "      with --repeat, strikes them every F frames instead and holds them for half of F;\n"
    "      with --phrase, plays them one after another (each for F frames, or an equal share of S), in a "
    "loop;\n"
    "      --program selects the plug-in's program P first; --chunk then hands it FILE as the current\n"
    "      program's chunk (effSetChunk, preset);\n"
    "      --time prints the process CPU seconds spent inside the plug-in's calls, the wall-clock seconds\n"
    "      of the whole rendering, and the real-time factor: seconds of audio per CPU second in the plug-in\n"
    "      defaults: --rate 44100 --block 512 --seconds 2 --notes 60 --version-answer 2400; 16-bit output\n";

int Usage(const std::string& problem)
{
    std::fprintf(stderr, "vsthost: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

int Failure(const std::string& problem)
{
    std::fprintf(stderr, "vsthost: %s\n", problem.c_str());
    return kExitFailure;
}

// Accepts text only if strtol consumes it to the end and the number lies in [min, max]. value is
// written on success alone, so a refused option leaves the default in place.
bool ParseLong(const std::string& text, long min, long max, long& value)
{
    // strtol would read empty text as 0 with end on the terminator, which would pass as a valid
    // number.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < min || parsed > max)
        return false;
    value = parsed;
    return true;
}

bool ParseDouble(const std::string& text, double min, double max, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod also reads "nan" and "inf". NaN compares false with both limits, so the range test
    // alone would let it through.
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed < min || parsed > max)
        return false;
    value = parsed;
    return true;
}

bool ParseNotes(const std::string& text, std::vector<int>& notes)
{
    notes.clear();
    std::stringstream list(text);
    std::string item;
    // An empty item between commas fails in ParseLong, so "60,,64" is refused. getline yields no
    // item after a final comma, so "60," gives just note 60. Text without items leaves the list
    // empty and is refused at the end, which PhraseEvents relies on when it divides by the number
    // of notes.
    while (std::getline(list, item, ','))
    {
        long note = 0;
        if (!ParseLong(item, 0, 127, note))
            return false;
        notes.push_back(static_cast<int>(note));
    }
    return !notes.empty();
}

// The numbers are long because ParseLong writes straight into them. The ranges set in
// ParseRenderOptions make the later casts to int lossless.
struct RenderRequest
{
    std::string pluginPath;
    std::string outputPath;
    long sampleRate = 44100;
    long blockSize = 512;
    double seconds = 2.0;
    bool floatOutput = false;
    std::vector<int> notes{60};
    long repeatFrames = 0; // 0: the notes are struck once
    bool phrase = false;   // the notes one after another instead of together
    bool hold = false;     // no note-off: the notes sound to the end
    bool timed = false;    // print how long the rendering took
    long program = -1;     // -1: the plug-in's own first program
    std::string chunkPath; // empty: no chunk is loaded
    long versionAnswer = 2400;
};

// Reads the options after "render <plugin> <out>"; on a bad one fills problem and returns false.
bool ParseRenderOptions(int argc, char** argv, RenderRequest& request, std::string& problem)
{
    // Indexes 0 to 3 hold the program name, the command and the two paths; main has checked that
    // they are there.
    for (int i = 4; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Options without a value are matched first, so one of them may stand last on the line and
        // does not swallow the next argument.
        bool* flag = option == "--float"    ? &request.floatOutput
                     : option == "--phrase" ? &request.phrase
                     : option == "--hold"   ? &request.hold
                     : option == "--time"   ? &request.timed
                                            : nullptr;
        if (flag)
        {
            *flag = true;
            continue;
        }
        if (i + 1 >= argc)
        {
            problem = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        bool ok = false;
        // The lower limit of 2 for --repeat leaves at least one frame between strike and release
        // once NoteEvents halves it. For --chunk the path is stored and then tested, so an empty
        // one counts as a bad value. When an option is given twice, the later value wins.
        if (option == "--rate")
            ok = ParseLong(value, 1000, 1000000, request.sampleRate);
        else if (option == "--block")
            ok = ParseLong(value, 1, 1 << 16, request.blockSize);
        else if (option == "--seconds")
            ok = ParseDouble(value, 0.0, 3600.0, request.seconds);
        else if (option == "--notes")
            ok = ParseNotes(value, request.notes);
        else if (option == "--repeat")
            ok = ParseLong(value, 2, kMaxFrames, request.repeatFrames);
        else if (option == "--chunk")
            ok = !(request.chunkPath = value).empty();
        else if (option == "--program")
            ok = ParseLong(value, 0, 1 << 16, request.program);
        else if (option == "--version-answer")
            ok = ParseLong(value, -2147483647L - 1, 2147483647L, request.versionAnswer);
        else
        {
            problem = "unknown option " + option;
            return false;
        }
        if (!ok)
        {
            problem = "bad value for " + option + ": \"" + value + "\"";
            return false;
        }
    }
    // Tested after the loop because --rate and --seconds may come in either order. An hour at
    // 44100 Hz is 158760000 frames, above the limit of 134217728, although each value is valid
    // alone.
    if (request.seconds * static_cast<double>(request.sampleRate) > kMaxFrames)
    {
        problem = "--seconds times --rate exceeds " + std::to_string(kMaxFrames) + " frames";
        return false;
    }
    return true;
}

// The library goes back through a reference because the plug-in's code lives in it. Callers
// declare it before the plug-in, so on every return path the plug-in is destroyed first and the
// shared object is closed after it.
std::unique_ptr<vsthost::HostedPlugin> Load(const std::string& path, const vsthost::HostOptions& options,
                                            std::unique_ptr<vsthost::PluginLibrary>& library,
                                            std::string& error)
{
    library = vsthost::PluginLibrary::Open(path, error);
    if (!library)
        return nullptr;
    return vsthost::HostedPlugin::Create(*library, options, error);
}

int RunInfo(const std::string& path)
{
    vsthost::HostOptions options;
    options.startOnCreate = false; // hosts scan plug-ins without resuming them
    std::unique_ptr<vsthost::PluginLibrary> library;
    std::string error;
    auto plugin = Load(path, options, library, error);
    if (!plugin)
        return Failure(error);
    std::printf("File:             %s\nEntry:            %s\n%s", path.c_str(), library->EntryName().c_str(),
                vsthost::FormatInfo(plugin->Describe()).c_str());
    plugin->Close();
    return 0;
}

// Indexes right by left's length, so both must be equally long. fmax passes over NaN, so NaN
// samples do not show in the result, and empty channels give 0.
float Peak(const std::vector<float>& left, const std::vector<float>& right)
{
    float peak = 0.0f;
    for (std::size_t i = 0; i < left.size(); ++i)
        peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    return peak;
}

// A phrase: the notes one after another, each struck for a step and released after most of it, looping
// until the end.
std::vector<vsthost::NoteEvent> PhraseEvents(const RenderRequest& request, int totalFrames)
{
    const int count = static_cast<int>(request.notes.size());
    // The minimum of 2 keeps the loop moving when there are more notes than frames and the
    // division gives 0. With three notes in 88200 frames the step is 29400, so strikes fall at 0,
    // 29400 and 58800.
    const int step =
        std::max(2, request.repeatFrames > 0 ? static_cast<int>(request.repeatFrames) : totalFrames / count);
    std::vector<vsthost::NoteEvent> events;
    for (int start = 0, i = 0; start < totalFrames; start += step, i = (i + 1) % count)
    {
        events.push_back({start, request.notes[static_cast<std::size_t>(i)], kNoteVelocity, true});
        // Released at four fifths of the step, which leaves a gap before the next strike: a step
        // of 29400 is held for 23520 frames. The smallest step, 2, still gives 1 frame.
        events.push_back({start + step * 4 / 5, request.notes[static_cast<std::size_t>(i)], 0, false});
    }
    return events;
}

// The notes struck at the start and released near the end, or struck every repeatFrames and released
// half-way.
std::vector<vsthost::NoteEvent> NoteEvents(const RenderRequest& request, int totalFrames)
{
    if (request.phrase)
        return PhraseEvents(request, totalFrames);
    // Without --repeat the period is the whole rendering, so the loop below ends after one pass.
    // By default, 88200 frames hold the notes for 66150. With --repeat 11025 there are 8 strikes,
    // each held for 5512 frames.
    const int period = request.repeatFrames > 0 ? static_cast<int>(request.repeatFrames) : totalFrames;
    const int held = request.repeatFrames > 0 ? period / 2 : static_cast<int>(totalFrames * kHeldShare);
    std::vector<vsthost::NoteEvent> events;
    int start = 0;
    do
    {
        // Strike and release are added note by note, so with a chord the list is not in frame
        // order: the release of the first note comes before the strike of the second.
        for (int note : request.notes)
        {
            events.push_back({start, note, kNoteVelocity, true});
            if (!request.hold)
                events.push_back({start + held, note, 0, false});
        }
        start += period;
    } while (start < totalFrames);
    return events;
}

// Hands the file's bytes to the plug-in as the current program's chunk, as a host restoring a preset does.
bool LoadChunk(vsthost::HostedPlugin& plugin, const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
    // iterators copy the bytes as they are, whitespace included.
    std::vector<char> chunk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof())
        chunk.clear();
    // A file that cannot be opened and an empty file end up here alike, so the plug-in is not sent
    // a chunk of size 0.
    if (chunk.empty())
    {
        error = "cannot read the chunk file " + path;
        return false;
    }
    // Plug-ins answer effSetChunk as they like (many always 0), so the answer tells nothing.
    plugin.Dispatch(vst::effSetChunk, 1, static_cast<vst::intptr>(chunk.size()), chunk.data());
    // The chunk is freed on return, so the pointer handed to the plug-in is good only during that
    // call.
    return true;
}

// The speed is the audio's duration over the process CPU time spent inside the plug-in's calls; wall-clock
// time of the whole rendering is printed alongside because a busy machine inflates it.
void PrintTiming(double pluginCpuSeconds, double wallSeconds, double audioSeconds)
{
    // A rendering too short for the CPU clock to register reports 0 instead of dividing by zero.
    // As an example, 2 s of audio in 0.05 s of CPU time is 40.00 x.
    const double factor = pluginCpuSeconds > 0.0 ? audioSeconds / pluginCpuSeconds : 0.0;
    std::printf("Timing: %.3f s of audio in %.3f s CPU in the plug-in (%.3f s wall): %.2f x real time\n",
                audioSeconds, pluginCpuSeconds, wallSeconds, factor);
}

int RunRender(const RenderRequest& request)
{
    vsthost::HostOptions options;
    options.sampleRate = static_cast<double>(request.sampleRate);
    // The same value is announced to the plug-in and later passed to Render, which may not exceed
    // the announced size.
    options.blockSize = static_cast<int>(request.blockSize);
    options.versionAnswer = request.versionAnswer;
    std::unique_ptr<vsthost::PluginLibrary> library;
    std::string error;
    auto plugin = Load(request.pluginPath, options, library, error);
    if (!plugin)
        return Failure(error);

    // The program is selected before the chunk is loaded because the chunk goes into whichever
    // program is current. The default of -1 sends nothing.
    if (request.program >= 0)
        plugin->Dispatch(vst::effSetProgram, 0, request.program);
    if (!request.chunkPath.empty() && !LoadChunk(*plugin, request.chunkPath, error))
        return Failure(error);
    // ParseRenderOptions has already limited this product to kMaxFrames, so the result fits an
    // int.
    const int totalFrames =
        static_cast<int>(std::lround(request.seconds * static_cast<double>(request.sampleRate)));
    const std::vector<vsthost::NoteEvent> events = NoteEvents(request, totalFrames);
    std::vector<float> left;
    std::vector<float> right;
    // The wall clock covers Render alone; loading the plug-in and writing the file are left out.
    const auto started = std::chrono::steady_clock::now();
    if (!plugin->Render(events, totalFrames, options.blockSize, left, right))
        return Failure("rendering failed: " + plugin->LastError());
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double pluginCpuSeconds = plugin->RenderCpuSeconds();
    plugin->Close();

    const auto format =
        request.floatOutput ? vsthost::WavSampleFormat::Float32 : vsthost::WavSampleFormat::Pcm16;
    if (!vsthost::WriteWav(request.outputPath, left, right, static_cast<int>(request.sampleRate), format,
                           error))
        return Failure(error);
    // The peak is taken from the float samples, before any 16-bit clipping, so a figure above 1
    // means that PCM output was clipped.
    std::printf("Wrote %s: %d frames at %ld Hz, %s, peak %.4f\n", request.outputPath.c_str(), totalFrames,
                request.sampleRate, request.floatOutput ? "32-bit float" : "16-bit PCM", Peak(left, right));
    if (request.timed)
        PrintTiming(pluginCpuSeconds, wallSeconds,
                    static_cast<double>(totalFrames) / static_cast<double>(request.sampleRate));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given");
    const std::string command = argv[1];
    if (command == "info")
    {
        // An exact count, so options meant for render are refused here instead of being ignored.
        if (argc != 3)
            return Usage("info takes exactly one plug-in path");
        return RunInfo(argv[2]);
    }
    if (command == "render")
    {
        if (argc < 4)
            return Usage("render needs a plug-in path and an output path");
        RenderRequest request;
        request.pluginPath = argv[2];
        request.outputPath = argv[3];
        std::string problem;
        if (!ParseRenderOptions(argc, argv, request, problem))
            return Usage(problem);
        return RunRender(request);
    }
    if (command == "-h" || command == "--help" || command == "help")
    {
        // Help that was asked for goes to stdout with exit code 0, while Usage prints the same
        // text to stderr and returns 2.
        std::printf("%s", kUsage);
        return 0;
    }
    return Usage("unknown command \"" + command + "\"");
}
