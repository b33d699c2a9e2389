// The phaser end to end: oscillator 1 plays into effect slot 1, which runs the phaser into the output, and
// everything is rendered through the plug-in's block loop at 48 kHz.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/phaser/CPhaser.h"
#include "engine/modulation/lfo/CLfo.h"
#include "support/AllocationCounter.h"
#include "support/AudioAnalysis.h"
#include "tests/engine/effects/phaser/PhaserTestSupport.h"

#include "../../voice/osc/OscTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using P = CPhaser;

constexpr float kRate = 48000.0f;
// Oscillator 1's "Output" choice for slot 1, and slot 1's for the output bus.
constexpr float kOscToSlot1 = 2.0f;
constexpr float kSlotToOutput = 1.0f;
// B5, about 988 Hz.
constexpr int kNote = 83;
constexpr int kFftSize = 4096;
constexpr unsigned kNoiseSeed = 4242u;

// Oscillator 1 (sine, or noise) into slot 1, the slot to the output, a note held.
class PhaserRig
{
public:
    explicit PhaserRig(int type, int wave = CVco::kWaveSine)
    {
        CPlugIn& plugIn = m_rig.PlugIn();
        if (wave == CVco::kWaveNoise)
        {
            // The noise buffer is drawn anew from the seeded generator on a rate change.
            plugIn.GetRandom().Seed(kNoiseSeed);
            testsupport::ApplySampleRate(plugIn, 44100.0f);
        }
        testsupport::ApplySampleRate(plugIn, kRate);
        m_rig.Set(0, CVco::kWaveId, static_cast<float>(wave));
        m_rig.Set(0, CVco::kGainId, 0.3f);
        m_rig.Set(0, CVco::kOutputId, kOscToSlot1);
        Slot().SetParameterValue(CEffectMgr::kOutputId, kSlotToOutput);
        Slot().SetParameterValue(CEffectMgr::kTypeId, static_cast<float>(type));
    }

    CEffectMgr& Slot() { return *m_rig.PlugIn().GetEffectSlot(0); }
    CPhaser& Phaser() { return *Slot().GetPhaser(); }
    CPlugIn& PlugIn() { return m_rig.PlugIn(); }

    void Start()
    {
        m_rig.NoteOn(kNote);
        m_rig.Flush();
    }
    osctest::Stereo Render(double seconds) { return m_rig.Render(static_cast<int>(seconds * kRate)); }

private:
    osctest::OscPlugIn m_rig{kRate};
};

} // namespace

TEST(PhaserPlugIn, DryWetZeroLeavesTheSlotsSignalAsItIs)
{
    PhaserRig plain(CEffectMgr::kTypeNone);
    PhaserRig phased(CEffectMgr::kTypePhaser);
    phased.Phaser().SetParameterValue(P::kDryWetId, 0.0f);
    phased.Phaser().SetParameterValue(P::kFeedbackId, P::kMaxFeedback);
    phased.Phaser().SetParameterValue(P::kDepthId, 1.0f);
    phased.Phaser().GetLfo().SetParameterValue(CLfo::kRateId, 20.0f);
    plain.Start();
    phased.Start();
    // Dry/Wet is smoothed from its default: past the ramp both instances sound alike to the bit.
    plain.Render(0.3);
    phased.Render(0.3);
    const osctest::Stereo expected = plain.Render(0.2);
    const osctest::Stereo actual = phased.Render(0.2);
    ASSERT_GT(audiotest::Rms(expected.left), 0.01);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.right, expected.right);
}

TEST(PhaserPlugIn, FlatWetLevelThenTheDefaultSweepRepeatsEveryTwoSeconds)
{
    PhaserRig rig(CEffectMgr::kTypeNone);
    rig.Start();
    rig.Render(0.05);
    const double dryRms = audiotest::Rms(rig.Render(0.2).left);
    ASSERT_GT(dryRms, 0.01);

    // Depth 0, no feedback, fully wet: 0.6 of the level.
    CPhaser& phaser = rig.Phaser();
    phaser.SetParameterValue(P::kDepthId, 0.0f);
    phaser.SetParameterValue(P::kFeedbackId, 0.0f);
    phaser.SetParameterValue(P::kDryWetId, 1.0f);
    rig.Slot().SetParameterValue(CEffectMgr::kTypeId, static_cast<float>(CEffectMgr::kTypePhaser));
    rig.Render(0.3);
    EXPECT_NEAR(audiotest::Rms(rig.Render(0.2).left) / dryRms, 0.6, 0.6 * 0.005);

    // Back to the defaults: the LFO at 0.5 Hz sweeps the level of the note, period 2 s.
    for (int id : {P::kDepthId, P::kFeedbackId, P::kDryWetId})
        phaser.SetParameterValue(id, phaser.FindParameter(id)->GetDefault());
    rig.Render(0.3);
    const std::vector<double> envelope = phasertest::Envelope(rig.Render(2.5).left, 480);
    const auto [low, high] = std::minmax_element(envelope.begin(), envelope.end());
    EXPECT_GT(*high / *low, 2.0); // the sweep moves the level clearly
    const int lag = phasertest::RepeatLag(envelope, 180, 220, 30);
    EXPECT_NEAR(lag * 0.01, 2.0, 2.0 * 0.02);
}

TEST(PhaserPlugIn, StaticCornerPeaksAndNotchesTheNoise)
{
    // The same seeded noise through the slot without and with the phaser (Depth 0, Offset 0.5, half wet,
    // no feedback): the ratio of their spectra peaks near 1119 Hz and dips near 3310 Hz.
    std::vector<float> renders[2];
    for (int withPhaser = 0; withPhaser < 2; ++withPhaser)
    {
        PhaserRig rig(withPhaser != 0 ? CEffectMgr::kTypePhaser : CEffectMgr::kTypeNone, CVco::kWaveNoise);
        CPhaser& phaser = rig.Phaser();
        phaser.SetParameterValue(P::kDepthId, 0.0f);
        phaser.SetParameterValue(P::kFeedbackId, 0.0f);
        phaser.SetParameterValue(P::kOffsetId, 0.5f);
        phaser.SetParameterValue(P::kDryWetId, 0.5f);
        rig.Start();
        rig.Render(0.3);
        renders[withPhaser] = rig.Render(1.0).left;
    }
    const std::vector<double> r = audiotest::ResponseDb(renders[0], renders[1], kFftSize);
    double peakHz = 0.0;
    double notchHz = 0.0;
    double peakDb = -1e9;
    double notchDb = 1e9;
    for (double hz = 500.0; hz <= 8000.0; hz += 2.0)
    {
        const double db = audiotest::ResponseAt(r, hz, kFftSize, kRate);
        if (hz <= 2000.0 && db > peakDb)
        {
            peakDb = db;
            peakHz = hz;
        }
        if (hz >= 2000.0 && db < notchDb)
        {
            notchDb = db;
            notchHz = hz;
        }
    }
    EXPECT_NEAR(peakHz, 1119.0, 1119.0 * 0.03);
    EXPECT_NEAR(notchHz, 3310.0, 3310.0 * 0.03);
    EXPECT_NEAR(peakDb, audiotest::ToDb(0.8), 0.5);
    EXPECT_NEAR(notchDb, audiotest::ToDb(0.2), 1.5);
}

TEST(PhaserPlugIn, InPhaseKeepsTheChannelsAlikeAndOpposedSplitsThem)
{
    for (float modulation : {0.0f, 1.0f})
    {
        PhaserRig rig(CEffectMgr::kTypePhaser);
        rig.Phaser().SetParameterValue(P::kModulationId, modulation);
        rig.Phaser().SetParameterValue(P::kDepthId, 1.0f);
        rig.Phaser().GetLfo().SetParameterValue(CLfo::kRateId, 4.0f);
        rig.Start();
        rig.Render(0.25);
        const osctest::Stereo out = rig.Render(0.3);
        const double worstDb = phasertest::WorstDifferenceDb(phasertest::Envelope(out.left, 480),
                                                             phasertest::Envelope(out.right, 480));
        // The voice's panning leaves a trace of a difference between the channels.
        if (modulation == 0.0f)
            EXPECT_LT(worstDb, 0.01);
        else
            EXPECT_GT(worstDb, 3.0);
    }
}

TEST(PhaserPlugIn, RenderingWithThePhaserAllocatesNothingAndShowsTheHostOnlyItsLfo)
{
    PhaserRig rig(CEffectMgr::kTypePhaser);
    CPhaser& phaser = rig.Phaser();
    phaser.GetLfo().SetParameterValue(CLfo::kWaveId, CLfo::kWaveRandom);
    phaser.GetLfo().SetParameterValue(CLfo::kStepRateId, 7.0f);
    phaser.GetLfo().SetParameterValue(CLfo::kGlideId, 50.0f);
    rig.Start();
    rig.Render(0.05);
    std::vector<float> left(480), right(480);
    float* outputs[2] = {left.data(), right.data()};
    {
        testsupport::AllocationCounter allocations;
        for (int block = 0; block < 40; ++block)
        {
            // Smoothed steps and list changes while it plays.
            phaser.SetParameterValue(P::kOffsetId, block % 2 != 0 ? 0.3f : 0.7f);
            phaser.SetParameterValue(P::kModulationId, static_cast<float>(block % 2));
            rig.PlugIn().processReplacing(nullptr, outputs, 480);
        }
        EXPECT_EQ(allocations.GetCount(), 0);
    }
    // The phaser's own parameters stay private; its LFO's Rate, PWM, Step Rate and Glide are the host's.
    const CParamContainerMgr& mgr = *rig.PlugIn().GetParamContainerMgr();
    for (int slot = 0; slot < 3; ++slot)
    {
        const CPhaser* slotPhaser = rig.PlugIn().GetEffectSlot(slot)->GetPhaser();
        int fromLfo = 0;
        for (int i = 0; i < mgr.GetAutomatableCount(); ++i)
        {
            const CParamContainer* container = mgr.GetAutomatableParameter(i)->GetContainer();
            EXPECT_NE(container, slotPhaser) << i;
            fromLfo += container == &slotPhaser->GetLfo() ? 1 : 0;
        }
        EXPECT_EQ(fromLfo, 4) << slot;
    }
}

TEST(PhaserPlugIn, EverySlotsPhaserLfoPlaysTheWaveLabsCustomWaves)
{
    PhaserRig rig(CEffectMgr::kTypePhaser);
    for (int slot = 0; slot < 3; ++slot)
    {
        CLfo& lfo = rig.PlugIn().GetEffectSlot(slot)->GetPhaser()->GetLfo();
        EXPECT_EQ(lfo.GetCustomWaveCount(), CLfo::kCustomWaveCount) << slot;
        lfo.SetParameterValue(CLfo::kWaveId, 102.0f);
        EXPECT_EQ(lfo.FindParameter(CLfo::kWaveId)->GetValue(), 102.0f) << slot;
    }
    rig.Start();
    const osctest::Stereo out = rig.Render(0.05);
    for (float sample : out.left)
        ASSERT_TRUE(std::isfinite(sample));
}
