// The environment's DSP services: built and deleted in their place with their log lines, reachable through
// the getters, and following the sample rate the block loop applies.

#include "engine/voice/CConversionTableMgr.h"
#include "engine/voice/CNoise.h"
#include "engine/voice/vmBandlimitedImpulseTableMgr.h"
#include "engine/voice/vmPwmCoeffTable.h"
#include "engine/voice/vmSquarePhaseDistortionCoeffTable.h"
#include "platform/os/UserDataDirectory.h"
#include "support/TestPlugIn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// Reads the log back once the plug-in is gone and looks for the constructor's and destructor's
// lines in sequence. The order is not a plain mirror: the scheduler is built first and also
// deleted first, and the noise generator goes before the conversion tables although it was built
// after them.
TEST(CAEEnvDspServices, AreLoggedInTheirPlaceWhenBuiltAndDeleted)
{
    int number = -1;
    {
        // The inner scope destroys the plug-in before the log is read; otherwise the destructor's
        // lines could not be in it. The instance number names the log file, so it is fetched while
        // the object still lives.
        auto plugIn = testsupport::MakePlugIn(true);
        number = plugIn->GetInstanceNumber();
    }
    std::ifstream in(GetUserDataDirectory() + "/Virmol_" + std::to_string(number) + "_Log.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    const char* steps[] = {
        "CAEEnv::CAEEnv() 2\n",
        "CAEEnv::CAEEnv() CScheduler ok\n",
        "CAEEnv::CAEEnv() CConversionTableMgr ok\n",
        "CAEEnv::CAEEnv() CNoise ok\n",
        "CAEEnv::CAEEnv() vmPwmCoeffTable ok\n",
        "CAEEnv::CAEEnv() vmSquarePhaseDistortionCoeffTable ok\n",
        "CAEEnv::CAEEnv() vmBandlimitedImpulseTableMgr ok\n",
        "CAEEnv::CAEEnv() 3\n",
        "CAEEnv::~CAEEnv() delete m_pSched ok\n",
        "CAEEnv::~CAEEnv() delete m_pNoiseGenerator ok\n",
        "CAEEnv::~CAEEnv() delete m_pConversionTableMgr ok\n",
        "CAEEnv::~CAEEnv() delete m_pPwmCoeffTable ok\n",
        "CAEEnv::~CAEEnv() delete m_pSquarePhaseDistortionCoeffTable ok\n",
        "CAEEnv::~CAEEnv() delete m_pBandlimitedImpulseTableMgr ok\n",
        "CAEEnv::~CAEEnv() ok\n",
    };
    size_t position = 0;
    for (const char* step : steps)
    {
        // Each search starts where the previous step was found, so a line that appears only
        // earlier in the log fails the test. Unlisted lines in between are allowed, and a log that
        // cannot be opened reads as empty and fails at the first step.
        const size_t found = log.find(step, position);
        ASSERT_NE(found, std::string::npos) << step;
        position = found;
    }
}

TEST(CAEEnvDspServices, FollowTheSampleRateTheBlockApplies)
{
    // The pointers fetched here are used again after the rate change, so the services must be
    // updated in place, not replaced.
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
    // Half the sample rate: 44100 / 2 = 22050, and later 96000 / 2 = 48000.
    EXPECT_EQ(pwm->DefaultRow().maxFreqHz, 22050.0f);
    EXPECT_EQ(noise->GetGeneration(), 44100);

    plugIn->setSampleRate(96000.0f);
    EXPECT_EQ(noise->GetGeneration(), 44100); // only recorded until the next block
    float left[64] = {}, right[64] = {};
    float* outputs[2] = {left, right};
    plugIn->processReplacing(nullptr, outputs, 64);
    EXPECT_EQ(noise->GetGeneration(), 96000);
    EXPECT_EQ(noise->GetLength(), 96 * 2048);
    EXPECT_EQ(pwm->DefaultRow().maxFreqHz, 48000.0f);
    EXPECT_EQ(phaseDistortion->DefaultRow().maxFreqHz, 48000.0f);
}
