// A program or bank load settles what slides: the smoothed parameters of the slots' effects and the
// effects' own ramps (the chorus's delays, the formant's vowel glide and Dry/Wet) stand at their new values
// at once, while a change made while playing still ramps.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/effects/chorus/CChorus.h"
#include "engine/effects/formant/CFormant.h"
#include "engine/effects/formant/CFormantChannel.h"

#include "tests/support/EffectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using effecttest::SlotFixture;

TEST(EffectSettle, AProgramLoadEndsTheChorusRampsAndSmoothedValuesAtOnce)
{
    SlotFixture f;
    f.SetType(CEffectMgr::kTypeChorus);
    f.Settle();
    CChorus& chorus = *f.slot->GetChorus();
    chorus.SetParameterValue(CChorus::kDelayId, 40.0f);
    chorus.SetParameterValue(CChorus::kDryWetId, 0.2f);
    f.RenderSilence(3 * f.SamplesPerTick());
    // Played: the delay slides (20 steps, one every 5 ticks).
    const CParameter& delay = *chorus.FindParameter(CChorus::kDelayId);
    ASSERT_GE(delay.GetStepsRemaining(), 0);
    ASSERT_LT(delay.GetCurrentValue(), 20.0f);

    f.env->GetParamContainerMgr()->SettleSmoothing();
    EXPECT_EQ(delay.GetCurrentValue(), 40.0f);
    EXPECT_LT(delay.GetStepsRemaining(), 0);
    const CParameter& dryWet = *chorus.FindParameter(CChorus::kDryWetId);
    EXPECT_EQ(dryWet.GetCurrentValue(), 0.2f);
    const float samplesPerMs = f.env->GetSampleRateInfo().GetSamplesPerMs();
    for (int channel = 0; channel < 2; ++channel)
    {
        const vmInterTickInterpolation& ramp = chorus.GetChannel(channel).GetRamp(0);
        EXPECT_EQ(ramp.GetIncrement(), 0.0f) << channel;
        // Around the new delay, swung by the LFO: far from the 10 ms the ramp started at.
        EXPECT_NEAR(ramp.GetCurrent() / samplesPerMs, 40.0f, 40.0f * CChorus::kSwing * 0.2f + 0.5f)
            << channel;
    }
}

TEST(EffectSettle, AProgramLoadSoundsTheFormantsVowelsWithoutAGlide)
{
    SlotFixture f(48000.0f, true, true);
    f.SetType(CEffectMgr::kTypeFormant);
    f.Settle();
    CFormant& formant = *f.slot->GetFormant();
    formant.SetParameterValue(CFormant::kGlideId, 500.0f);
    formant.SetParameterValue(CFormant::kVowelLId, 1.0f);
    formant.SetParameterValue(CFormant::kVowelRId, 0.5f);
    f.RenderSilence(10 * f.SamplesPerTick());
    const CFilterFormantMorphable& left = formant.GetEffectChannel()->GetLeftFilter();
    const CFilterFormantMorphable& right = formant.GetEffectChannel()->GetRightFilter();
    // Played: a 500 ms glide towards the new vowels.
    ASSERT_TRUE(left.IsFading());

    f.env->GetParamContainerMgr()->SettleSmoothing();
    EXPECT_FALSE(left.IsFading());
    EXPECT_FALSE(right.IsFading());
    EXPECT_EQ(left.GetSoundingVowel(), 4);
    EXPECT_EQ(right.GetSoundingVowel(), 2);
    // Nothing left to take up at the next step either.
    f.RenderSilence(10 * f.SamplesPerTick());
    EXPECT_FALSE(left.IsFading());
    EXPECT_EQ(left.GetSoundingVowel(), 4);
}
} // namespace
