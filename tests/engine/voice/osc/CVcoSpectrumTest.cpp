// Spectra of the oscillators rendered by the plug-in's voices: the band-limited saw and square keep their
// aliases far below the fundamental, and the sine is clean.

#include "OscTestSupport.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int kFftSize = 16384;

// A note between 1 and 5 kHz (and the 9 kHz one) by frequency: the nearest MIDI note is enough, the
// analysis finds the fundamental itself.
int NoteFor(double freqHz)
{
    return static_cast<int>(std::lround(69.0 + 12.0 * std::log2(freqHz / 440.0)));
}

audiotest::SpectrumReport Play(osctest::OscPlugIn& synth, int wave, int note)
{
    synth.Set(0, CVco::kWaveId, static_cast<float>(wave));
    synth.NoteOn(note);
    synth.RenderVoices(100); // past the saw's settling
    const int ticks = kFftSize / synth.PlugIn().GetSampleRateInfo().GetSamplesPerTick() + 1;
    const std::vector<float> audio = synth.RenderVoices(ticks).left;
    synth.NoteOff(note);
    synth.PlugIn().GetPolySynth()->GetChannelMgr().AllNotesOff();
    const double expectedHz = synth.PlugIn().GetNoteTable().GetNoteFrequency(note);
    return audiotest::AnalyseSpectrum(audio, kFftSize, synth.Rate(), expectedHz);
}
} // namespace

TEST(CVcoSpectrum, BandLimitedSawAndSquareKeepAliasesDown)
{
    osctest::OscPlugIn synth;
    struct Case
    {
        double freqHz;
        double minimumDb;
    };
    const Case cases[] = {{1000.0, 38.0}, {2000.0, 38.0}, {3000.0, 38.0},
                          {4000.0, 38.0}, {5000.0, 38.0}, {9000.0, 35.0}};
    for (const int wave : {CVco::kWaveSaw, CVco::kWaveSquare})
    {
        for (const Case& c : cases)
        {
            const int note = NoteFor(c.freqHz);
            const audiotest::SpectrumReport report = Play(synth, wave, note);
            EXPECT_LT(report.worstInharmonicDb, -c.minimumDb)
                << (wave == CVco::kWaveSaw ? "saw" : "square") << " note " << note << " at "
                << report.fundamentalHz << " Hz: worst alias at " << report.worstInharmonicHz << " Hz";
        }
    }
}

TEST(CVcoSpectrum, SineIsClean)
{
    osctest::OscPlugIn synth;
    for (const int note : {45, 69, 93})
    {
        const audiotest::SpectrumReport report = Play(synth, CVco::kWaveSine, note);
        EXPECT_LT(report.harmonicDistortionDb, -65.0) << "note " << note;
        EXPECT_LT(report.worstInharmonicDb, -65.0) << "note " << note;
    }
}

// The yardstick itself: a naive saw, as the engine must not sound, is caught by the same measurement.
TEST(CVcoSpectrum, MeasurementCatchesANaiveSaw)
{
    const double rateHz = 44100.0;
    const double freqHz = 2093.0;
    std::vector<float> naive(kFftSize);
    double phase = 0.0;
    for (float& v : naive)
    {
        v = static_cast<float>(2.0 * phase - 1.0);
        phase += freqHz / rateHz;
        phase -= std::floor(phase);
    }
    EXPECT_GT(audiotest::AnalyseSpectrum(naive, kFftSize, rateHz, freqHz).worstInharmonicDb, -30.0);
}
