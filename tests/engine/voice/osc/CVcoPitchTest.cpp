// Pitch of the oscillators measured on audio rendered by the plug-in's voices (ahead of the output bus's high
// pass, which bends a low saw into extra zero crossings): every wave at the lowest, the middle and the
// highest notes, at each of the seven sample rates.

#include "engine/instance/CAEEnv.h"

#include "OscTestSupport.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

namespace
{
struct WaveCase
{
    const char* name;
    int wave;
    float depth;
};

const WaveCase kWaves[] = {{"square", CVco::kWaveSquare, 0.0f},
                           {"saw", CVco::kWaveSaw, 0.0f},
                           {"sine", CVco::kWaveSine, 0.0f},
                           {"PD sine", CVco::kWavePdSine, 0.5f}};
const float kRates[] = {32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
} // namespace

TEST(CVcoPitch, EveryWaveIsInTuneAtTheEdgesOfTheKeyboardAtEveryRate)
{
    for (const float rate : kRates)
    {
        osctest::OscPlugIn synth(rate);
        const int ticksPerSecond =
            static_cast<int>(rate) / synth.PlugIn().GetSampleRateInfo().GetSamplesPerTick();
        for (const WaveCase& wave : kWaves)
        {
            synth.Set(0, CVco::kWaveId, static_cast<float>(wave.wave));
            synth.Set(0, CVco::kModDepthId, wave.depth);
            for (const int note : {21, 69, 108})
            {
                const double expectedHz = synth.PlugIn().GetNoteTable().GetNoteFrequency(note);
                synth.NoteOn(note);
                synth.RenderVoices(ticksPerSecond / 4); // the saw's leaky integrator settles
                const std::vector<float> audio = synth.RenderVoices(ticksPerSecond).left;
                synth.NoteOff(note);
                synth.PlugIn().GetPolySynth()->GetChannelMgr().AllNotesOff();
                EXPECT_NEAR(audiotest::ZeroCrossingFrequency(audio, rate), expectedHz, 0.02)
                    << wave.name << " note " << note << " at " << rate << " Hz";
            }
        }
    }
    EXPECT_FLOAT_EQ(osctest::OscPlugIn().PlugIn().GetNoteTable().GetNoteFrequency(69), 440.0f);
}
