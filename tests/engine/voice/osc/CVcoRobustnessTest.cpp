// Every oscillator at the extremes a program or a player can reach at once: full detune, the whole
// transposition range, every note, the instrument's pitch at both ends and FM at full depth from every
// source. Nothing may hang, nothing may leave the audio bounded range.

#include "OscTestSupport.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

TEST(CVcoRobustness, ExtremeSettingsStayFiniteAndBounded)
{
    osctest::OscPlugIn synth;
    synth.Global(CGlobalParamMgr::kDetuneId, 1.0f);
    synth.Global(CGlobalParamMgr::kTuneRangeId, 24.0f);
    for (int osc = 0; osc < CPlugIn::kOscillatorCount; ++osc)
    {
        synth.Set(osc, CVco::kOnOffId, 1.0f);
        synth.Set(osc, CVco::kModDepthId, 1.0f);
        synth.Set(osc, CVco::kGainId, 1.0f);
    }
    // FM sources: own sine, noise, and the earlier oscillators.
    const float modTypes[3][4] = {{20, 21, 20, 21}, {20, 21, 1, 1}, {20, 21, 1, 2}};
    const float waves[] = {CVco::kWaveSquare, CVco::kWaveSaw, CVco::kWaveSine, CVco::kWavePdSine,
                           CVco::kWaveNoise};
    int renders = 0;
    for (int mode = 0; mode < 4; ++mode)
    {
        for (int osc = 0; osc < CPlugIn::kOscillatorCount; ++osc)
        {
            synth.Set(osc, CVco::kModTypeId, modTypes[osc][mode]);
            synth.Set(osc, CVco::kWaveId, waves[(osc + mode) % 5]);
        }
        for (const float halfs : {-36.0f, 0.0f, 36.0f})
        {
            for (int osc = 0; osc < CPlugIn::kOscillatorCount; ++osc)
            {
                synth.Set(osc, CVco::kHalfsId, halfs);
                synth.Set(osc, CVco::kTuneId, halfs < 0.0f ? -1.0f : 1.0f);
            }
            for (const float pitch : {0.5f, 2.0f})
            {
                synth.Global(CGlobalParamMgr::kPitchId, pitch);
                for (int note = 1; note <= 127; note += 9)
                {
                    synth.NoteOn(note);
                    const osctest::Stereo audio = synth.RenderVoices(6);
                    // One voice at a time, so the bound is the three oscillators' own.
                    synth.PlugIn().GetPolySynth()->GetChannelMgr().AllNotesOff();
                    ++renders;
                    for (const std::vector<float>* side : {&audio.left, &audio.right})
                    {
                        ASSERT_TRUE(audiotest::AllFinite(*side)) << "mode " << mode << " halfs " << halfs
                                                                 << " pitch " << pitch << " note " << note;
                        ASSERT_LE(audiotest::PeakAbs(*side), 4.0) << "mode " << mode << " halfs " << halfs
                                                                  << " pitch " << pitch << " note " << note;
                    }
                }
            }
        }
    }
    EXPECT_EQ(renders, 4 * 3 * 2 * 15);
    synth.Global(CGlobalParamMgr::kPitchId, 1.0f); // saved with the global settings
}
