// The factory bank as a musician first meets it: every program, played with a short phrase and a chord
// through the built plug-in, sounds, stays finite and below full scale, starts and stops its notes without
// a click, and falls silent once its release (and its effects' tails) are over; a note sent together with
// a program change sounds the new program, not a slide from the old one's settings.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
double BandDb(const std::vector<float>& left, const std::vector<float>& right, double lowHz, double highHz)
{
    constexpr int kFft = 8192;
    double power = 1e-30;
    for (const std::vector<float>* side : {&left, &right})
    {
        const std::vector<double> spectrum = audiotest::WelchPowerSpectrum(*side, kFft);
        for (std::size_t bin = 0; bin < spectrum.size(); ++bin)
        {
            const double hz = audiotest::BinFrequency(static_cast<int>(bin), kFft, kRate);
            if (hz >= lowHz && hz < highHz)
                power += spectrum[bin];
        }
    }
    return 10.0 * std::log10(power);
}

std::vector<vsthost::NoteEvent> HeldChord(int onFrame, int offFrame)
{
    std::vector<vsthost::NoteEvent> notes;
    for (int key : {48, 52, 55, 60})
        notes.push_back({onFrame, key, 100, true});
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
// Every program played the same way, a held chord (C3 E3 G3 C4, velocity 100, 3 s), reads within 3 LU of
// one loudness, so that stepping through the bank needs no hand on the volume. Init, the plain state every
// module starts from, is no sound of the bank's and keeps its level.
TEST_F(PluginTest, FactoryProgramsShareOneLoudnessWithin3Lu)
{
    constexpr double kTargetLufs = -18.0;
    constexpr double kWindowLu = 3.0;
    vsthost::HostOptions options;
    options.blockSize = kBlock;
    auto plugin = CreateInstance(options);
    ASSERT_NE(plugin, nullptr);
    const std::vector<vsthost::NoteEvent> chord = HeldChord(0, 3000 * kMs);
    double quietest = 0.0, loudest = -1000.0;
    for (int program = 0; program < kPrograms; ++program)
    {
        plugin->Dispatch(vst::effSetProgram, 0, program);
        const std::string name = plugin->GetString(vst::effGetProgramName);
        plugin->Stop();
        plugin->Start();
        std::vector<float> left, right;
        ASSERT_TRUE(plugin->Render(chord, 3000 * kMs, kBlock, left, right)) << name;
        const double lufs = audiotest::IntegratedLoudness(left, right, kRate);
        std::printf("  %2d %-22s %6.1f LUFS\n", program, name.c_str(), lufs);
        if (program == 0)
            continue;
        EXPECT_NEAR(lufs, kTargetLufs, kWindowLu) << program << " " << name;
        quietest = std::min(quietest, lufs);
        loudest = std::max(loudest, lufs);
    }
    std::printf("  programs 1 to %d: spread %.1f LU (%.1f to %.1f LUFS)\n", kPrograms - 1, loudest - quietest,
                quietest, loudest);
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
        for (int program = 0; program < kPrograms; ++program)
        {
            plugin->Dispatch(vst::effSetProgram, 0, program);
            if (plugin->GetString(vst::effGetProgramName) != wanted)
                continue;
            plugin->Stop();
            plugin->Start();
            return plugin->Render(notes, ms * kMs, kBlock, left, right);
        }
        return false;
    };
    std::vector<float> left, right;

    // Sounds at the key's pitch: A2's 110 Hz carries more than the octave below it.
    ASSERT_TRUE(play("Round Sub Bass", {{0, 45, 100, true}}, 1000, left, right));
    EXPECT_GT(BandDb(left, right, 100.0, 120.0), BandDb(left, right, 50.0, 60.0));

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
}
