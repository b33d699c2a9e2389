// The factory bank as a musician first meets it: every program, played with a short phrase and a chord
// through the built plug-in, sounds, stays finite and below full scale, starts and stops its notes without
// a click, and falls silent once its release (and its effects' tails) are over; a note sent together with
// a program change sounds the new program, not a slide from the old one's settings. Played as a keyboard
// player would, at velocities 127, 100 and 20, every program shares one loudness, stays below full scale
// (true peak) and keeps its soft notes; all notes off falls silent without a click; a shaped program sounds
// alike at every rate.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

using virmoltest::PluginTest;

namespace
{
constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr int kPrograms = 32;
constexpr int kMs = kRate / 1000;

// Three short notes one after another (they overlap where the release is long), then a held chord.
std::vector<vsthost::NoteEvent> Phrase()
{
    std::vector<vsthost::NoteEvent> notes;
    const int keys[] = {48, 55, 64};
    for (int i = 0; i < 3; ++i)
    {
        notes.push_back({i * 150 * kMs, keys[i], 100, true});
        notes.push_back({(i * 150 + 120) * kMs, keys[i], 0, false});
    }
    for (int key : {48, 60, 64, 67})
    {
        notes.push_back({450 * kMs, key, 90, true});
        notes.push_back({750 * kMs, key, 0, false});
    }
    return notes;
}
constexpr int kPhraseFrames = 800 * kMs;
// The release and the effects' tails (reverbs of a few seconds) may take 10 s at most.
constexpr int kTailChunk = 250 * kMs;
constexpr int kMaxTailChunks = 40;
// Silence: no sample above this (about 4 steps of 16-bit audio).
constexpr double kSilence = 1.2e-4;

double Peak(const std::vector<float>& left, const std::vector<float>& right)
{
    return std::max(audiotest::PeakAbs(left), audiotest::PeakAbs(right));
}

// The largest second difference within [begin, end): a step or a kink in the waveform shows up here far
// above what a band-limited tone gives.
double Roughness(const std::vector<float>& x, int begin, int end)
{
    double largest = 0.0;
    begin = std::max(begin, 2);
    end = std::min(end, static_cast<int>(x.size()));
    for (int i = begin; i < end; ++i)
        largest = std::max(largest, std::fabs(static_cast<double>(x[i]) - 2.0 * x[i - 1] + x[i - 2]));
    return largest;
}

// A click: at some note-on or note-off the waveform jumps harder than anywhere in the steady sound. Checks
// the 12 ms from 1 ms before each event, against the rest of the phrase.
std::string FindClick(const std::vector<float>& x, const std::vector<vsthost::NoteEvent>& notes)
{
    std::vector<bool> nearEvent(x.size(), false);
    for (const vsthost::NoteEvent& note : notes)
        for (int i = std::max(0, note.frame - kMs); i < std::min<int>(x.size(), note.frame + 11 * kMs); ++i)
            nearEvent[static_cast<std::size_t>(i)] = true;
    double steady = 0.0;
    for (std::size_t i = 2; i < x.size(); ++i)
        if (!nearEvent[i])
            steady = std::max(steady, std::fabs(static_cast<double>(x[i]) - 2.0 * x[i - 1] + x[i - 2]));
    const double allowed = 2.0 * steady + 2e-3;
    for (const vsthost::NoteEvent& note : notes)
    {
        const double jump = Roughness(x, note.frame - kMs, note.frame + 11 * kMs);
        if (jump > allowed)
            return std::string(note.on ? "note-on" : "note-off") + " at frame " + std::to_string(note.frame) +
                   ": " + std::to_string(jump) + " against " + std::to_string(steady) + " elsewhere";
    }
    return "";
}
} // namespace

// The click finder on tones made to order: a tone switched on or off at full level clicks; the same tone
// ramped in and out over a few milliseconds, as an envelope does, does not.
TEST(FactoryBankClicks, FinderTellsASwitchedToneFromAnEnvelopedOne)
{
    const int onFrame = 100 * kMs;
    const int offFrame = 300 * kMs;
    const std::vector<vsthost::NoteEvent> notes = {{onFrame, 57, 100, true}, {offFrame, 57, 0, false}};
    struct Case
    {
        int rampFrames;   // attack and release
        bool switchedOff; // the tone stops dead at the note-off instead
        bool clicks;
    };
    const Case cases[] = {{0, false, true}, {3 * kMs, true, true}, {3 * kMs, false, false}};
    for (const Case& c : cases)
    {
        std::vector<float> tone(static_cast<std::size_t>(400 * kMs), 0.0f);
        for (int i = onFrame; i < static_cast<int>(tone.size()); ++i)
        {
            double level = c.rampFrames > 0 ? std::min(1.0, (i - onFrame) / double(c.rampFrames)) : 1.0;
            if (i >= offFrame)
                level = c.switchedOff ? 0.0 : std::max(0.0, 1.0 - (i - offFrame) / (10.0 * c.rampFrames));
            // The phase of a running oscillator: the note starts wherever its wave stands.
            tone[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * level * std::sin(0.0629 * i + 1.0));
        }
        EXPECT_EQ(!FindClick(tone, notes).empty(), c.clicks) << c.rampFrames << " " << c.switchedOff;
    }
}

// The loudness meter on signals whose reading is known: a 1 kHz sine at -20 dBFS in both channels reads
// -20.0 LUFS (-23.01 per channel, +3.01 for two), at any rate; the gates drop silence and a part more than
// 10 LU below the rest; the K-weighting's high pass reads a 20 Hz sine far lower.
TEST(FactoryBankLoudness, MeterReadsKnownSignals)
{
    const auto sine = [](double rateHz, double freqHz, double amplitude, double seconds)
    {
        std::vector<float> x(static_cast<std::size_t>(rateHz * seconds));
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::acos(-1.0) * freqHz * i / rateHz));
        return x;
    };
    const auto append = [](std::vector<float> a, const std::vector<float>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    for (const double rateHz : {44100.0, 48000.0, 96000.0})
    {
        const std::vector<float> tone = sine(rateHz, 1000.0, 0.1, 3.0);
        EXPECT_NEAR(audiotest::IntegratedLoudness(tone, tone, rateHz), -20.0, 0.05) << rateHz;
        const std::vector<float> silence(static_cast<std::size_t>(rateHz * 3.0), 0.0f);
        EXPECT_NEAR(audiotest::IntegratedLoudness(tone, silence, rateHz), -23.01, 0.05) << rateHz;
        // Silence around it: only the blocks holding part of the tone pass the absolute gate, 27 whole ones
        // and 3 on each edge holding a quarter, a half and three quarters (mean 30 / 33 of the tone's).
        const std::vector<float> gapped = append(append(silence, tone), silence);
        EXPECT_NEAR(audiotest::IntegratedLoudness(gapped, gapped, rateHz),
                    -20.0 + 10.0 * std::log10(30.0 / 33.0), 0.05)
            << rateHz;
        // 30 dB down for as long again: the relative gate drops it (but for the blocks that straddle the
        // change).
        const std::vector<float> quiet = append(tone, sine(rateHz, 1000.0, 0.1 * std::pow(10.0, -1.5), 3.0));
        EXPECT_NEAR(audiotest::IntegratedLoudness(quiet, quiet, rateHz), -20.0, 0.3) << rateHz;
        const std::vector<float> rumble = sine(rateHz, 20.0, 0.1, 3.0);
        EXPECT_LT(audiotest::IntegratedLoudness(rumble, rumble, rateHz), -30.0) << rateHz;
    }
    const std::vector<float> nothing(44100, 0.0f);
    EXPECT_TRUE(std::isinf(audiotest::IntegratedLoudness(nothing, nothing, 44100.0)));
}

// The true-peak meter on tones whose peak is known: a sine of amplitude 0.5 reads 0.5 (-6.02 dB) within what
// the fourfold grid can miss of its crest (0.2 dB), from low to near the top of the band, wherever its
// samples fall; at a quarter of the rate, phased so that every sample misses the crest by 45 degrees, its
// samples peak 3 dB lower while the meter still reads the crest. A tone cut off at full level reads no higher
// than itself.
TEST(FactoryBankLoudness, TruePeakMeterReadsBetweenTheSamples)
{
    const double pi = std::acos(-1.0);
    for (const double cycles : {0.01, 0.1, 0.25, 0.3, 0.45})
    {
        for (const double phase : {0.0, 0.3, pi / 4.0, 1.1})
        {
            // Faded in over its first 2,000 samples, as a rendered sound starts; it ends at full level.
            std::vector<float> tone(6000);
            for (std::size_t i = 0; i < tone.size(); ++i)
                tone[i] = static_cast<float>(0.5 * std::min(1.0, i / 2000.0) *
                                             std::sin(2.0 * pi * cycles * static_cast<double>(i) + phase));
            const double readDb = audiotest::ToDb(audiotest::TruePeak(tone));
            EXPECT_LE(readDb, -6.02 + 0.01) << cycles << " " << phase;
            EXPECT_GE(readDb, -6.02 - 0.2) << cycles << " " << phase;
            if (cycles == 0.25 && phase == pi / 4.0)
            {
                EXPECT_NEAR(audiotest::ToDb(audiotest::PeakAbs(tone)), -6.02 - 3.01, 0.01);
            }
        }
    }
}

TEST_F(PluginTest, EveryFactoryProgramSoundsCleanlyAndFallsSilent)
{
    vsthost::HostOptions options;
    options.blockSize = kBlock;
    auto plugin = CreateInstance(options);
    ASSERT_NE(plugin, nullptr);
    const std::vector<vsthost::NoteEvent> notes = Phrase();
    for (int program = 0; program < kPrograms; ++program)
    {
        plugin->Dispatch(vst::effSetProgram, 0, program);
        const std::string name = plugin->GetString(vst::effGetProgramName);
        SCOPED_TRACE(std::to_string(program) + " " + name);
        // A fresh start: nothing of the previous program's tail rings on.
        plugin->Stop();
        plugin->Start();
        std::vector<float> left, right;
        ASSERT_TRUE(plugin->Render(notes, kPhraseFrames, kBlock, left, right)) << plugin->LastError();
        ASSERT_TRUE(audiotest::AllFinite(left) && audiotest::AllFinite(right));
        EXPECT_GT(audiotest::Rms(left) + audiotest::Rms(right), 0.02) << "sounds";
        const double peak = Peak(left, right);
        EXPECT_LT(audiotest::ToDb(peak), -1.0) << "peak " << peak;
        for (const std::vector<float>* side : {&left, &right})
        {
            const std::string click = FindClick(*side, notes);
            EXPECT_TRUE(click.empty()) << click;
        }

        double tailPeak = 1.0;
        int chunks = 0;
        for (; chunks < kMaxTailChunks && tailPeak > kSilence; ++chunks)
        {
            std::vector<float> tailLeft, tailRight;
            ASSERT_TRUE(plugin->Render({}, kTailChunk, kBlock, tailLeft, tailRight)) << plugin->LastError();
            ASSERT_TRUE(audiotest::AllFinite(tailLeft) && audiotest::AllFinite(tailRight));
            tailPeak = Peak(tailLeft, tailRight);
        }
        EXPECT_LE(tailPeak, kSilence) << "still sounding " << chunks * 250 << " ms after the last note";
    }
}

namespace
{
// Power of both sides between two frequencies, in dB, from Welch spectra. Where a delay still sweeping from
// an old setting chirps, the band above 8 kHz rises by tens of dB.
double BandDb(const std::vector<float>& left, const std::vector<float>& right, double lowHz, double highHz,
              double rateHz = kRate)
{
    constexpr int kFft = 8192;
    double power = 1e-30;
    for (const std::vector<float>* side : {&left, &right})
    {
        const std::vector<double> spectrum = audiotest::WelchPowerSpectrum(*side, kFft);
        for (std::size_t bin = 0; bin < spectrum.size(); ++bin)
        {
            const double hz = audiotest::BinFrequency(static_cast<int>(bin), kFft, rateHz);
            if (hz >= lowHz && hz < highHz)
                power += spectrum[bin];
        }
    }
    return 10.0 * std::log10(power);
}

// Selects the program of that name; false when the bank has none.
bool SelectProgram(vsthost::HostedPlugin& plugin, const std::string& name)
{
    for (int program = 0; program < kPrograms; ++program)
    {
        plugin.Dispatch(vst::effSetProgram, 0, program);
        if (plugin.GetString(vst::effGetProgramName) == name)
            return true;
    }
    return false;
}

// C3 E3 G3 C4.
std::vector<vsthost::NoteEvent> HeldChord(int onFrame, int offFrame, int velocity = 100)
{
    std::vector<vsthost::NoteEvent> notes;
    for (int key : {48, 52, 55, 60})
        notes.push_back({onFrame, key, velocity, true});
    for (int key : {48, 52, 55, 60})
        notes.push_back({offFrame, key, 0, false});
    return notes;
}
} // namespace

// Hosts send a program and the first notes together at a song's start. The programs whose effects have
// settings that slide (chorus delays, phaser sweeps, formant vowels), selected after Init with a chord in the
// same block, sound as they do once settled. (Elsewhere a free-running LFO's phase alone tells the two
// renders apart.)
TEST_F(PluginTest, AChordSentWithAProgramChangeSoundsTheSettledProgram)
{
    vsthost::HostOptions options;
    options.blockSize = kBlock;
    auto plugin = CreateInstance(options);
    ASSERT_NE(plugin, nullptr);
    const char* const sliding[] = {"Warm Poly Saw", "PWM Strings", "Hall Choir Pad", "Drawbar Organ"};
    constexpr int kChordFrames = 600 * kMs;
    const std::vector<vsthost::NoteEvent> chord = HeldChord(0, 500 * kMs);
    std::vector<float> left, right;
    int tested = 0;
    for (int program = 1; program < kPrograms; ++program)
    {
        plugin->Dispatch(vst::effSetProgram, 0, program);
        const std::string name = plugin->GetString(vst::effGetProgramName);
        if (std::find(std::begin(sliding), std::end(sliding), name) == std::end(sliding))
            continue;
        ++tested;
        SCOPED_TRACE(name);
        // Settled: the program has had a second to reach its values, and the effects start empty.
        plugin->Dispatch(vst::effSetProgram, 0, 0);
        ASSERT_TRUE(plugin->Render({}, 200 * kMs, kBlock, left, right));
        plugin->Dispatch(vst::effSetProgram, 0, program);
        ASSERT_TRUE(plugin->Render({}, 1000 * kMs, kBlock, left, right));
        plugin->Stop();
        plugin->Start();
        ASSERT_TRUE(plugin->Render(chord, kChordFrames, kBlock, left, right));
        const double settledDb = BandDb(left, right, 8000.0, kRate / 2.0);

        // At once: Init settled, then the program change and the chord in one block.
        plugin->Dispatch(vst::effSetProgram, 0, 0);
        ASSERT_TRUE(plugin->Render({}, 1000 * kMs, kBlock, left, right));
        plugin->Stop();
        plugin->Start();
        plugin->Dispatch(vst::effSetProgram, 0, program);
        ASSERT_TRUE(plugin->Render(chord, kChordFrames, kBlock, left, right));
        const double atOnceDb = BandDb(left, right, 8000.0, kRate / 2.0);
        EXPECT_LT(atOnceDb - settledDb, 6.0) << "above 8 kHz: " << atOnceDb << " dB against " << settledDb;
    }
    EXPECT_EQ(tested, 4);
}

namespace
{
// How the bank is played for its levels: at 48 kHz, as most hosts run, in blocks of 512 frames.
constexpr int kPlayedRate = 48000;
constexpr int kPlayedMs = kPlayedRate / 1000;

// A wide phrase, as a player runs over the whole keyboard: fast notes, each held over the next, from C1 up to
// C7 and a little way back, then a six-note chord, released 400 ms before the end.
constexpr int kRun[] = {24, 31, 36, 43, 48, 55, 60, 64, 67, 72, 76, 79, 84, 88, 91, 96, 91, 84, 79, 72};
constexpr int kRunStepMs = 70;
constexpr int kPhraseChordMs = 1200;
constexpr int kWidePhraseMs = static_cast<int>(std::size(kRun)) * kRunStepMs + kPhraseChordMs + 400;

std::vector<vsthost::NoteEvent> WidePhrase(int velocity)
{
    std::vector<vsthost::NoteEvent> notes;
    int ms = 0;
    for (int key : kRun)
    {
        notes.push_back({ms * kPlayedMs, key, velocity, true});
        notes.push_back({(ms + 2 * kRunStepMs) * kPlayedMs, key, 0, false});
        ms += kRunStepMs;
    }
    for (int key : {36, 43, 52, 60, 67, 76})
    {
        notes.push_back({ms * kPlayedMs, key, velocity, true});
        notes.push_back({(ms + kPhraseChordMs) * kPlayedMs, key, 0, false});
    }
    return notes;
}

struct ProgramLevels
{
    double chordLufs;       // held chord, velocity 100
    double chordPeakDb;     // held chord, velocity 127, true peak
    double phrasePeakDb;    // wide phrase, velocity 127, true peak
    double softChordDropLu; // held chord at velocity 20 against 127
};
} // namespace

// Every program played the same ways: a held chord (C3 E3 G3 C4) at velocity 100 reads within 3 LU of one
// loudness, so that stepping through the bank needs no hand on the volume; played hard (velocity 127, the
// chord and a wide phrase) it stays at or below -1 dB true peak, so that a recording in fixed point never
// clips; played softly (velocity 20) it is at most 24 dB quieter, as the other programs' keys are, so that
// soft notes stay audible. The chords at 127 and 20 are held 1.5 s and let ring 0.5 s. Init, the plain state
// every module starts from, is no sound of the bank's and keeps its level. Prints each program's readings.
TEST_F(PluginTest, FactoryProgramsShareOneLoudnessAndStayBelowFullScaleAtAnyVelocity)
{
    constexpr double kTargetLufs = -20.0;
    constexpr double kWindowLu = 3.0;
    constexpr double kMaxTruePeakDb = -1.0;
    constexpr double kMaxSoftDropLu = 24.0;
    constexpr int kChordMs = 2000;
    vsthost::HostOptions options;
    options.sampleRate = kPlayedRate;
    options.blockSize = kBlock;
    auto plugin = CreateInstance(options);
    ASSERT_NE(plugin, nullptr);
    const auto render = [&](const std::vector<vsthost::NoteEvent>& notes, int ms, std::vector<float>& left,
                            std::vector<float>& right)
    {
        plugin->Stop();
        plugin->Start();
        return plugin->Render(notes, ms * kPlayedMs, kBlock, left, right);
    };
    const auto truePeakDb = [](const std::vector<float>& left, const std::vector<float>& right)
    { return audiotest::ToDb(std::max(audiotest::TruePeak(left), audiotest::TruePeak(right))); };
    std::printf("  program                   LUFS (100)  dBTP chord  dBTP phrase (127)  LU 127 to 20\n");
    double quietest = 0.0, loudest = -1000.0;
    for (int program = 0; program < kPrograms; ++program)
    {
        plugin->Dispatch(vst::effSetProgram, 0, program);
        const std::string name = plugin->GetString(vst::effGetProgramName);
        SCOPED_TRACE(std::to_string(program) + " " + name);
        std::vector<float> left, right;
        ProgramLevels levels{};
        ASSERT_TRUE(render(HeldChord(0, 3000 * kPlayedMs, 100), 3000, left, right));
        levels.chordLufs = audiotest::IntegratedLoudness(left, right, kPlayedRate);
        ASSERT_TRUE(render(HeldChord(0, (kChordMs - 500) * kPlayedMs, 127), kChordMs, left, right));
        levels.chordPeakDb = truePeakDb(left, right);
        const double hardLufs = audiotest::IntegratedLoudness(left, right, kPlayedRate);
        ASSERT_TRUE(render(HeldChord(0, (kChordMs - 500) * kPlayedMs, 20), kChordMs, left, right));
        levels.softChordDropLu = hardLufs - audiotest::IntegratedLoudness(left, right, kPlayedRate);
        ASSERT_TRUE(render(WidePhrase(127), kWidePhraseMs, left, right));
        levels.phrasePeakDb = truePeakDb(left, right);
        std::printf("  %2d %-22s %7.1f %11.1f %12.1f %18.1f\n", program, name.c_str(), levels.chordLufs,
                    levels.chordPeakDb, levels.phrasePeakDb, levels.softChordDropLu);
        if (program == 0)
            continue;
        EXPECT_NEAR(levels.chordLufs, kTargetLufs, kWindowLu);
        EXPECT_LE(levels.chordPeakDb, kMaxTruePeakDb) << "chord";
        EXPECT_LE(levels.phrasePeakDb, kMaxTruePeakDb) << "phrase";
        EXPECT_LE(levels.softChordDropLu, kMaxSoftDropLu);
        quietest = std::min(quietest, levels.chordLufs);
        loudest = std::max(loudest, levels.chordLufs);
    }
    std::printf("  programs 1 to %d: spread %.1f LU (%.1f to %.1f LUFS)\n", kPrograms - 1, loudest - quietest,
                quietest, loudest);
}

namespace
{
// The largest change from one frame to the next within [begin, end) of either side.
double LargestStep(const std::vector<float>& left, const std::vector<float>& right, int begin, int end)
{
    double largest = 0.0;
    for (const std::vector<float>* side : {&left, &right})
    {
        for (int i = std::max(begin, 1); i < std::min<int>(end, static_cast<int>(side->size())); ++i)
            largest = std::max(largest, std::fabs(static_cast<double>((*side)[i]) - (*side)[i - 1]));
    }
    return largest;
}
} // namespace

// Hosts send all notes off (controller 123) at every stop of their transport. A chord held through a long
// echo and through a hall: the sound, tails and all, falls over milliseconds rather than stopping dead (40 dB
// down takes at least 2 ms, and no frame jumps further than the sound itself does), and then all is reset:
// silence, with nothing of the tails left to come back.
TEST_F(PluginTest, AllNotesOffFallsSilentWithoutAStep)
{
    vsthost::HostOptions options;
    options.blockSize = kBlock;
    auto plugin = CreateInstance(options);
    ASSERT_NE(plugin, nullptr);
    for (const std::string name : {"Dub Echo Chords", "Hall Choir Pad"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(SelectProgram(*plugin, name));
        plugin->Stop();
        plugin->Start();
        std::vector<float> left, right;
        ASSERT_TRUE(plugin->Render(HeldChord(0, 3000 * kMs), 1000 * kMs, kBlock, left, right));
        const double level = std::max(audiotest::PeakAbs(audiotest::Slice(left, 950 * kMs, 1000 * kMs)),
                                      audiotest::PeakAbs(audiotest::Slice(right, 950 * kMs, 1000 * kMs)));
        const double soundSteps = LargestStep(left, right, 800 * kMs, 1000 * kMs);
        ASSERT_GT(level, 0.05);
        plugin->SendMidi({{0, 0xB0, 123, 0}});
        std::vector<float> fallLeft, fallRight;
        ASSERT_TRUE(plugin->Render({}, 100 * kMs, kBlock, fallLeft, fallRight));
        int quietFrom = static_cast<int>(fallLeft.size());
        while (quietFrom > 0 && std::fabs(fallLeft[static_cast<std::size_t>(quietFrom - 1)]) < 0.01 * level &&
               std::fabs(fallRight[static_cast<std::size_t>(quietFrom - 1)]) < 0.01 * level)
            --quietFrom;
        EXPECT_GE(quietFrom, 2 * kMs) << "40 dB down after " << quietFrom << " frames";
        // The last frames before controller 123 lead into the fall.
        left.insert(left.end(), fallLeft.begin(), fallLeft.end());
        right.insert(right.end(), fallRight.begin(), fallRight.end());
        const double fallSteps = LargestStep(left, right, 1000 * kMs - 1, 1020 * kMs);
        EXPECT_LE(fallSteps, 1.2 * soundSteps) << "the sound's own steps " << soundSteps;
        EXPECT_EQ(audiotest::PeakAbs(audiotest::Slice(fallLeft, 20 * kMs, 100 * kMs)), 0.0);
        EXPECT_EQ(audiotest::PeakAbs(audiotest::Slice(fallRight, 20 * kMs, 100 * kMs)), 0.0);
    }
}

namespace
{
double RmsDb(const std::vector<float>& x, int fromMs, int toMs)
{
    return audiotest::ToDb(audiotest::Rms(audiotest::Slice(x, fromMs * kMs, toMs * kMs)));
}
} // namespace

// The programs a musician found wanting, each held to what its name promises.
TEST_F(PluginTest, ReworkedProgramsDoWhatTheirNamesSay)
{
    vsthost::HostOptions options;
    options.blockSize = kBlock;
    auto plugin = CreateInstance(options);
    ASSERT_NE(plugin, nullptr);
    const auto play = [&](const std::string& wanted, std::vector<vsthost::NoteEvent> notes, int ms,
                          std::vector<float>& left, std::vector<float>& right)
    {
        if (!SelectProgram(*plugin, wanted))
            return false;
        plugin->Stop();
        plugin->Start();
        return plugin->Render(notes, ms * kMs, kBlock, left, right);
    };
    std::vector<float> left, right;

    // Sounds at the key's pitch: A2's 110 Hz is its lowest partial, nothing below it within 20 dB (a sub an
    // octave down named the pitch an octave below the key).
    ASSERT_TRUE(play("Round Sub Bass", {{0, 45, 100, true}}, 1000, left, right));
    EXPECT_GT(BandDb(left, right, 100.0, 120.0), BandDb(left, right, 20.0, 100.0) + 20.0);

    // Soft strikes high on the keyboard: nothing reaches the top octave, where aliases would fold back.
    for (const char* name : {"Soft Mallet", "Space Bells"})
    {
        ASSERT_TRUE(play(name, {{0, 96, 127, true}, {200 * kMs, 96, 0, false}}, 400, left, right)) << name;
        EXPECT_LT(BandDb(left, right, 12000.0, 22050.0) - BandDb(left, right, 0.0, 22050.0), -40.0) << name;
    }

    // A held chord rings on for seconds, as a string does.
    ASSERT_TRUE(play("Nylon Pluck", HeldChord(0, 2000 * kMs), 2000, left, right));
    EXPECT_GT(RmsDb(left, 1000, 1500), RmsDb(left, 0, 500) - 20.0);

    // Plucked, held or not, and wide: the two sides differ.
    ASSERT_TRUE(play("Funky Clav", HeldChord(0, 3000 * kMs), 3000, left, right));
    EXPECT_LT(RmsDb(left, 2000, 2500), RmsDb(left, 0, 300) - 20.0);
    std::vector<float> difference(left.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        difference[i] = left[i] - right[i];
    EXPECT_GT(audiotest::Rms(difference), 0.2 * audiotest::Rms(left));

    // Short low notes in a fast run end as cleanly as they sound: no step in the run outdoes the steps of
    // the same keys held (where a voice's end cut its filter's tail, a tick several times the notes' own
    // steps stood out about 50 ms after each note-off).
    const int lowKeys[] = {24, 29, 34, 39};
    double heldSteps = 0.0;
    for (int key : lowKeys)
    {
        ASSERT_TRUE(play("Funky Clav", {{0, key, 100, true}}, 150, left, right)) << key;
        heldSteps = std::max({heldSteps, Roughness(left, 0, 150 * kMs), Roughness(right, 0, 150 * kMs)});
    }
    std::vector<vsthost::NoteEvent> run;
    for (int i = 0; i < 12; ++i)
    {
        run.push_back({i * 100 * kMs, lowKeys[i % 4], 100, true});
        run.push_back({(i * 100 + 60) * kMs, lowKeys[i % 4], 0, false});
    }
    ASSERT_TRUE(play("Funky Clav", run, 1400, left, right));
    const double runSteps = std::max(Roughness(left, 0, 1400 * kMs), Roughness(right, 0, 1400 * kMs));
    EXPECT_LT(runSteps, 2.0 * heldSteps) << runSteps << " against " << heldSteps << " held";
}

// One program at every rate the engine runs: a high note of the folded sine. Its shaper takes the note in at
// the same level at every rate, so the note reads alike: its loudness within 3 LU, and its third harmonic
// against its fundamental within 3 dB of where it stands at 192 kHz.
TEST_F(PluginTest, FoldedSineLeadSoundsAlikeAtEveryRate)
{
    vsthost::HostOptions options;
    options.blockSize = kBlock;
    auto plugin = CreateInstance(options);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(SelectProgram(*plugin, "Folded Sine Lead"));
    constexpr int kC7 = 96;
    constexpr double kC7Hz = 2093.0;
    // Bands around a harmonic wide enough for the lead's vibrato.
    const auto harmonicDb =
        [](const std::vector<float>& left, const std::vector<float>& right, int harmonic, double rateHz)
    { return BandDb(left, right, 0.97 * harmonic * kC7Hz, 1.03 * harmonic * kC7Hz, rateHz); };
    double quietestLufs = 0.0, loudestLufs = -1000.0, thirdAt192kDb = 0.0;
    std::vector<double> thirdDb;
    for (const double rateHz : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        plugin->Stop();
        plugin->SetSampleRate(rateHz);
        plugin->Start();
        const int frames = static_cast<int>(1.5 * rateHz);
        std::vector<float> left, right;
        ASSERT_TRUE(plugin->Render({{0, kC7, 100, true}}, frames, kBlock, left, right)) << rateHz;
        const double lufs = audiotest::IntegratedLoudness(left, right, rateHz);
        const double third = harmonicDb(left, right, 3, rateHz) - harmonicDb(left, right, 1, rateHz);
        std::printf("  %6.0f Hz: %.1f LUFS, third harmonic %.1f dB\n", rateHz, lufs, third);
        quietestLufs = std::min(quietestLufs, lufs);
        loudestLufs = std::max(loudestLufs, lufs);
        thirdDb.push_back(third);
        thirdAt192kDb = third;
    }
    EXPECT_LE(loudestLufs - quietestLufs, 3.0);
    for (double third : thirdDb)
        EXPECT_NEAR(third, thirdAt192kDb, 3.0);
}
