// The environment's DSP services: reachable through the getters and following the sample rate the block
// loop applies. Their log lines are checked with the environment's other construction steps.

#include "engine/dsp/CNoise.h"
#include "engine/dsp/osc/CConversionTableMgr.h"
#include "engine/dsp/osc/vmBandlimitedImpulseTableMgr.h"
#include "engine/dsp/osc/vmPwmCoeffTable.h"
#include "engine/dsp/osc/vmSquarePhaseDistortionCoeffTable.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(CAEEnvDspServices, FollowTheSampleRateTheBlockApplies)
{
    auto plugIn = testsupport::MakePlugIn();
    CNoise* noise = plugIn->GetNoise();
    ASSERT_NE(noise, nullptr);
    ASSERT_NE(plugIn->GetBandlimitedImpulseTableMgr(), nullptr);
    ASSERT_NE(plugIn->GetConversionTable(0), nullptr);
    EXPECT_EQ(plugIn->GetConversionTable(1), nullptr);
    EXPECT_EQ(plugIn->GetConversionTable(10), nullptr);
    const vmPwmCoeffTable* pwm = plugIn->GetPwmCoeffTable();
    const vmSquarePhaseDistortionCoeffTable* phaseDistortion = plugIn->GetSquarePhaseDistortionCoeffTable();
    ASSERT_NE(pwm, nullptr);
    ASSERT_NE(phaseDistortion, nullptr);
    EXPECT_EQ(pwm->DefaultRow().maxFreqHz, 22050.0f);
    EXPECT_EQ(noise->GetGeneration(), 44100);

    // Rebuilt by the rate call, before it returns: no block has to.
    plugIn->setSampleRate(96000.0f);
    EXPECT_EQ(noise->GetGeneration(), 96000);
    EXPECT_EQ(noise->GetLength(), 96 * 2048);
    EXPECT_EQ(pwm->DefaultRow().maxFreqHz, 48000.0f);
    EXPECT_EQ(phaseDistortion->DefaultRow().maxFreqHz, 48000.0f);
}
