/*
 * Ticks a parameter smoother by hand and compares what it publishes with a ramp worked out in
 * advance. The fixture's smoother has no environment and no schedule, so it moves only when a test
 * calls Tick or changes its settings, and the listener collects the published values in order. The
 * last test builds its own smoother on a real scheduler and checks that it joins a tick list when
 * constructed and leaves it when destroyed.
 */
#include "engine/modulation/CSmoothParam.h"

#include "engine/core/events/CScheduler.h"
#include "engine/instance/CPlugIn.h"
#include "support/TestEnv.h"

#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<float> Heard(const enginetest::RecordingListener& listener)
{
    std::vector<float> values;
    for (const auto& entry : listener.values)
        values.push_back(entry.second);
    return values;
}

// An unscheduled smoother, ticked by the test, and a receiver of what it publishes.
class CSmoothParamTest : public ::testing::Test
{
protected:
    CSmoothParamTest() { smoother.AddValueListener(&listener, 0); }

    CSmoothParam smoother{nullptr, kSchedRateNone};
    enginetest::RecordingListener listener;
};
} // namespace

// n steps: n increments, then exactly the target; further ticks and a repeated target change nothing.
TEST_F(CSmoothParamTest, RampsToTheTargetInStepsPlusOneTicks)
{
    smoother.SetSteps(4);
    smoother.SetTarget(1.0f);
    for (int i = 0; i < 5; ++i)
    {
        smoother.Tick(0);
        // Repeats the target after 0.6 is out. A restart here would split the remaining 0.4 over
        // five ticks and publish 0.68 next, not 0.8.
        if (i == 2)
            smoother.SetTarget(1.0f);
    }
    const std::vector<float> expected = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    const std::vector<float> heard = Heard(listener);
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(heard[i], expected[i], 1e-6f) << i;
    EXPECT_EQ(heard.back(), 1.0f) << "the last step is exact";
    smoother.Tick(0);
    EXPECT_EQ(listener.values.size(), 5u);
    EXPECT_EQ(smoother.GetCountdown(), -1);
}

TEST_F(CSmoothParamTest, ZeroStepsJumpsAtOnce)
{
    smoother.SetSteps(0);
    // No Tick follows: with zero steps, SetTarget itself moves the value and publishes it.
    smoother.SetTarget(0.3f);
    EXPECT_EQ(smoother.GetCurrent(), 0.3f);
    EXPECT_EQ(Heard(listener).back(), 0.3f);
    smoother.SetSteps(-5);
    EXPECT_EQ(smoother.GetSteps(), 0) << "a negative count cannot divide by zero";
}

// A new step count restarts the ramp from where the value is; a listener call sets the target.
TEST_F(CSmoothParamTest, NewStepCountRestartsFromTheCurrentValue)
{
    smoother.SetSteps(1);
    // One step splits the distance over two ticks, so the first moves by 2.0 / 2 = 1.0.
    smoother.OnValue(7, 2.0f);
    smoother.Tick(0);
    EXPECT_FLOAT_EQ(smoother.GetCurrent(), 1.0f);
    // The remaining 1.0 is split anew over 3 + 1 ticks of 0.25: three reach 1.75, the fourth 2.0.
    smoother.SetSteps(3);
    for (int i = 0; i < 3; ++i)
        smoother.Tick(0);
    EXPECT_FLOAT_EQ(smoother.GetCurrent(), 1.75f);
    smoother.Tick(0);
    EXPECT_EQ(smoother.GetCurrent(), 2.0f);
}

TEST(CSmoothParam, ScheduledSmootherTicksWithItsListAndLeavesIt)
{
    auto env = testsupport::MakePlugIn();
    CScheduler* pScheduler = env->GetScheduler();
    const int before = pScheduler->GetListCount(kSchedRate1Ms);
    {
        CSmoothParam smoother(env.get(), kSchedRate1Ms);
        EXPECT_EQ(pScheduler->GetListCount(kSchedRate1Ms), before + 1);
        smoother.SetSteps(1);
        smoother.SetTarget(1.0f);
        // One step takes two ticks, hence two advances.
        pScheduler->Advance(pScheduler->GetTickLength());
        pScheduler->Advance(pScheduler->GetTickLength());
        EXPECT_EQ(smoother.GetCurrent(), 1.0f);
    }
    EXPECT_EQ(pScheduler->GetListCount(kSchedRate1Ms), before);
}
