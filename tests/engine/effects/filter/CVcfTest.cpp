// The filter module: its parameters as programs store them, its channels, the fade-out handshake with the
// voice, key tracking, the cutoff link and the effect variant's reset.

#include "engine/core/params/CBuddyConnector.h"
#include "engine/core/services/vmFloatModeGuard.h"
#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/modulation/CModulationTarget.h"
#include "engine/modulation/CModulationUnit.h"

#include "engine/voice/filter/FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using filtertest::FilterRig;
using filtertest::Settings;

namespace
{
struct FadeCounter : CVcfFadeOutListener
{
    void OnFadeOut() override { ++reports; }
    int reports = 0;
};

bool AllZero(const vmSampleBlock& block)
{
    const int n = block.GetSamplesPerTick();
    return std::all_of(block.GetLeft(), block.GetLeft() + n, [](float v) { return v == 0.0f; }) &&
           std::all_of(block.GetRight(), block.GetRight() + n, [](float v) { return v == 0.0f; });
}
} // namespace

TEST(CVcf, TypeValuesAsProgramsStoreThem)
{
    FilterRig rig;
    CParameter* pType = rig.Filter().GetParameterById(CVcf::kTypeId);
    pType->SetValue(static_cast<float>(CVcf::kTypeBandStop24));
    EXPECT_EQ(rig.Channel().GetKernel(), CVcfChannelStereo::kBandStop);
    EXPECT_EQ(rig.Channel().GetSections(), 2);
    // Old programs stored "Off" as 1.
    pType->SetValue(1.0f);
    EXPECT_EQ(pType->GetValue(), 0.0f);
    EXPECT_EQ(rig.Channel().GetKernel(), CVcfChannelStereo::kPassThrough);
    // Codes outside the list are refused: the parameter keeps its default, "Off".
    for (float refused : {2.0f, 3.0f, 4.0f, 12.0f})
    {
        pType->SetValue(static_cast<float>(CVcf::kTypeHighPass12));
        pType->SetValue(refused);
        EXPECT_TRUE(pType->HasRangeError());
        EXPECT_EQ(pType->GetValue(), 0.0f);
    }
    CParameter* pWidth = rig.Filter().GetParameterById(CVcf::kWidthId);
    pWidth->SetValue(0.6f);
    EXPECT_TRUE(pWidth->HasRangeError());
    pWidth->SetValue(0.1f);
    EXPECT_TRUE(pWidth->HasRangeError());
}

TEST(CVcf, SynthFilterModulesAndTheirDefaults)
{
    auto plugIn = testsupport::MakePlugIn();
    for (int i = 0; i < CPlugIn::kFilterCount; ++i)
    {
        CVcf* pFilter = plugIn->GetFilter(i);
        ASSERT_NE(pFilter, nullptr);
        EXPECT_EQ(pFilter->GetId(), CVcf::kSynthFilter1Id + i);
        EXPECT_TRUE(pFilter->IsPolyphonic());
        EXPECT_FALSE(pFilter->HasCopyPasteBar());
        // One channel per voice.
        EXPECT_EQ(pFilter->GetFilterChannelCount(), 16);
        // Fixed units under (filter id + 10) x 256 + index: Cutoff L 0, Cutoff R 5, Width 1, ...
        const int unitIndex[CVcf::kUnitCount] = {0, 5, 1, 2, 3, 4};
        const int targets[CVcf::kUnitCount] = {CVcf::kCutoffLId,   CVcf::kCutoffRId, CVcf::kWidthId,
                                               CVcf::kResonanceId, CVcf::kSenseId,   CVcf::kSaturationId};
        for (int u = 0; u < CVcf::kUnitCount; ++u)
        {
            EXPECT_EQ(pFilter->GetUnit(u)->GetId(), (pFilter->GetId() + 10) * 256 + unitIndex[u]);
            EXPECT_EQ(pFilter->GetUnit(u)->GetTargetId(), targets[u]);
        }
        EXPECT_EQ(pFilter->GetBuddyConnectorMgr()->GetId(), pFilter->GetId() * 256 + 20);
    }
    // A seventeenth channel is refused and the list stays as it was.
    EXPECT_EQ(plugIn->GetFilter(0)->CreateChannel(16, false), nullptr);
    EXPECT_EQ(plugIn->GetFilter(0)->GetFilterChannelCount(), 16);
}

// A voice's filter at the voice's end: what it still rings with falls to silence over 5 ms (a step from a
// ringing tail to nothing is a click), then the voice hears of it, and nothing of the tail is left for the
// voice's next note.
TEST(CVcf, FadeOutFallsSilentOverFiveMillisecondsThenReportsOrAtOnceWhenInactive)
{
    // No oscillator reaches the synth filters yet, so they are off.
    auto plugIn = testsupport::MakePlugIn();
    CVcf* pFilter = plugIn->GetFilter(1);
    CVcfChannelStereo* pChannel = pFilter->GetFilterChannel(3);
    FadeCounter listener;
    pChannel->SetFadeOutListener(&listener);
    ASSERT_FALSE(pChannel->IsActive());
    vmSampleBlock& input = *pChannel->GetFilterInput();
    vmSampleBlock& output = *pChannel->GetOutputBlock();
    const int frames = input.GetSamplesPerTick();
    const auto feed = [&](float value)
    {
        std::fill(input.GetLeft(), input.GetLeft() + frames, value);
        std::fill(input.GetRight(), input.GetRight() + frames, value);
        output.Clear();
    };

    // Off, the channel writes nothing and reports at once.
    feed(0.5f);
    pChannel->Process();
    EXPECT_TRUE(AllZero(output));
    pChannel->StartFadeOut();
    EXPECT_EQ(listener.reports, 1);

    // On, a low pass fed a constant: the output falls from where it stands by the same amount every frame
    // and reaches 0 at 5 ms, the end of a tick within it; the report comes at that tick's end, once.
    pFilter->GetParameterById(CVcf::kTypeId)->SetValue(static_cast<float>(CVcf::kTypeLowPass12));
    pFilter->SetActive(true);
    ASSERT_TRUE(pChannel->IsActive());
    const vmFloatModeGuard floatMode;
    for (int tick = 0; tick < 200; ++tick)
    {
        feed(0.5f);
        pChannel->Process();
    }
    const float steady = output.GetLeft()[frames - 1];
    ASSERT_GT(steady, 0.1f);
    pChannel->StartFadeOut();
    const float samplesPerMs = plugIn->GetSampleRateInfo().GetSamplesPerMs();
    const int fadeFrames = static_cast<int>(std::ceil(5.0f * samplesPerMs));
    const int fadeTicks = (fadeFrames + frames - 1) / frames;
    std::vector<float> fall;
    for (int tick = 0; tick < fadeTicks; ++tick)
    {
        EXPECT_EQ(listener.reports, 1) << tick;
        feed(0.5f);
        pChannel->Process();
        fall.insert(fall.end(), output.GetLeft(), output.GetLeft() + frames);
    }
    EXPECT_EQ(listener.reports, 2);
    for (int i = 0; i < fadeFrames; ++i)
        EXPECT_NEAR(fall[static_cast<std::size_t>(i)], steady * (1.0f - (i + 1.0f) / (5.0f * samplesPerMs)),
                    1e-3f)
            << i;
    EXPECT_TRUE(std::all_of(fall.begin() + fadeFrames - 1, fall.end(), [](float v) { return v == 0.0f; }));
    // The tail is gone: the channel starts again from rest.
    feed(0.0f);
    pChannel->Process();
    EXPECT_TRUE(AllZero(output));
    EXPECT_EQ(listener.reports, 2);

    // A note in between cancels the fade-out.
    pChannel->StartFadeOut();
    pChannel->NoteOn(60, 100, true, 0);
    for (int tick = 0; tick <= fadeTicks; ++tick)
        pChannel->Process();
    EXPECT_EQ(listener.reports, 2);
}

TEST(CVcf, ResetClearsOnlyAFadingVoiceChannel)
{
    auto plugIn = testsupport::MakePlugIn();
    CVcf* pFilter = plugIn->GetFilter(0);
    pFilter->SetActive(true);
    CVcfChannelStereo* pChannel = pFilter->GetFilterChannel(0);
    FadeCounter listener;
    pChannel->SetFadeOutListener(&listener);
    pFilter->GetParameterById(CVcf::kTypeId)->SetValue(static_cast<float>(CVcf::kTypeLowPass24));
    pFilter->GetParameterById(CVcf::kResonanceId)->SetValue(1.0f);

    const vmFloatModeGuard floatMode;
    auto ring = [&]
    {
        std::fill(pChannel->GetFilterInput()->GetLeft(),
                  pChannel->GetFilterInput()->GetLeft() + pChannel->GetFilterInput()->GetSamplesPerTick(),
                  0.5f);
        pChannel->Process();
        pChannel->ClearInput();
        pChannel->GetOutputBlock()->Clear();
        pChannel->Process();
        return !AllZero(*pChannel->GetOutputBlock());
    };
    ASSERT_TRUE(ring());
    // A playing voice keeps its state through a reset.
    pFilter->Reset();
    pChannel->GetOutputBlock()->Clear();
    pChannel->Process();
    EXPECT_FALSE(AllZero(*pChannel->GetOutputBlock()));
    EXPECT_EQ(listener.reports, 0);

    // A fading one is cleared and reports.
    pChannel->StartFadeOut();
    pFilter->Reset();
    EXPECT_EQ(listener.reports, 1);
    EXPECT_FALSE(pChannel->IsFading());
    pChannel->GetOutputBlock()->Clear();
    pChannel->Process();
    EXPECT_TRUE(AllZero(*pChannel->GetOutputBlock()));
}

TEST(CVcf, EffectIsSilentAfterReselectionAndSuspend)
{
    // The effect's channel never fades out: a reset must still clear its ringing, or a resonant setting
    // comes back as a burst when the effect is selected again.
    FilterRig rig;
    Settings s;
    s.type = CVcf::kTypeLowPass24;
    s.cutoff = 0.3f;
    s.resonance = 1.0f;
    rig.Apply(s);
    const vmFloatModeGuard floatMode;
    for (int step = 0; step < 2; ++step)
    {
        std::vector<float> outL;
        std::vector<float> outR;
        const std::vector<float> loud = rig.Noise(4410, 1.0f);
        rig.Render(loud, loud, outL, outR);
        if (step == 0)
        {
            rig.Filter().SetEnabled(false);
            rig.Filter().SetEnabled(true);
        }
        else
        {
            rig.Env().suspend();
        }
        const std::vector<float> silence(static_cast<std::size_t>(rig.TickFrames()), 0.0f);
        rig.Render(silence, silence, outL, outR);
        EXPECT_TRUE(std::all_of(outL.begin(), outL.end(), [](float v) { return v == 0.0f; }));
    }
}

TEST(CVcf, EffectTickFiltersTheSlotInputIntoTheSlotOutput)
{
    FilterRig rig;
    Settings s;
    s.type = CVcf::kTypeOff;
    rig.Apply(s);
    std::fill(rig.Input().GetLeft(), rig.Input().GetLeft() + rig.TickFrames(), 0.5f);
    rig.Output().Clear();
    CEffect& effect = rig.Filter();
    effect.ProcessEffect();
    EXPECT_EQ(rig.Output().GetLeft()[0], 0.5f);
    EXPECT_EQ(rig.Output().GetRight()[0], 0.0f);
}

TEST(CVcf, KeyTrackingAtSenseOneFollowsTheNoteOnTheCutoffCurve)
{
    FilterRig rig;
    Settings s;
    s.type = CVcf::kTypeLowPass12;
    s.cutoff = 0.2f;
    s.sense = 1.0f;
    rig.Apply(s);
    CModulationTarget* pCutoffL = rig.Channel().FindTarget(CVcf::kCutoffLId);
    CModulationTarget* pCutoffR = rig.Channel().FindTarget(CVcf::kCutoffRId);
    for (int note : {36, 69, 96})
    {
        rig.Filter().NoteOn(note, 100, true, 0);
        const float expected = FrequencyToNorm(rig.Env().GetNoteTable().GetNoteFrequency(note));
        EXPECT_NEAR(pCutoffL->GetValue(), expected, 1e-6f);
        EXPECT_NEAR(pCutoffR->GetValue(), expected, 1e-6f);
    }
    // At sense 0 the knobs alone count.
    rig.Set(CVcf::kSenseId, 0.0f);
    rig.Filter().NoteOn(96, 100, true, 0);
    EXPECT_NEAR(pCutoffL->GetValue(), 0.2f, 1e-6f);
}

TEST(CVcf, CutoffRFollowsCutoffLWhileLinked)
{
    FilterRig rig;
    CBuddyConnectorMgr* pLink = rig.Filter().GetBuddyConnectorMgr();
    CParameter* pLeft = rig.Filter().GetParameterById(CVcf::kCutoffLId);
    CParameter* pRight = rig.Filter().GetParameterById(CVcf::kCutoffRId);
    pLeft->SetValue(0.3f);
    EXPECT_NE(pRight->GetValue(), 0.3f);
    pLink->GetAllButton()->SetValue(1.0f);
    pLeft->SetValue(0.7f);
    EXPECT_EQ(pRight->GetValue(), 0.7f);
    // Turning the right knob breaks the link.
    pRight->SetValue(0.1f);
    EXPECT_EQ(pLink->GetAllButton()->GetValue(), 0.0f);
    pLeft->SetValue(0.9f);
    EXPECT_EQ(pRight->GetValue(), 0.1f);
}
