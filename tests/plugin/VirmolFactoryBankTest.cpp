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
// Power above 8 kHz, in dB, of both sides over Welch segments: where a delay still sweeping from an old
// setting chirps, this rises by tens of dB.
double HighBandDb(const std::vector<float>& left, const std::vector<float>& right)
{
    constexpr int kFft = 1024;
    double power = 1e-30;
    for (const std::vector<float>* side : {&left, &right})
    {
        const std::vector<double> spectrum = audiotest::WelchPowerSpectrum(*side, kFft);
        for (std::size_t bin = 0; bin < spectrum.size(); ++bin)
            if (audiotest::BinFrequency(static_cast<int>(bin), kFft, kRate) >= 8000.0)
                power += spectrum[bin];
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
        const double settledDb = HighBandDb(left, right);

        // At once: Init settled, then the program change and the chord in one block.
        plugin->Dispatch(vst::effSetProgram, 0, 0);
        ASSERT_TRUE(plugin->Render({}, 1000 * kMs, kBlock, left, right));
        plugin->Stop();
        plugin->Start();
        plugin->Dispatch(vst::effSetProgram, 0, program);
        ASSERT_TRUE(plugin->Render(chord, kChordFrames, kBlock, left, right));
        const double atOnceDb = HighBandDb(left, right);
        EXPECT_LT(atOnceDb - settledDb, 6.0) << "above 8 kHz: " << atOnceDb << " dB against " << settledDb;
    }
    EXPECT_EQ(tested, 4);
}
