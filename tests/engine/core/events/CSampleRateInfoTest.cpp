/*
 * Checks how a sample rate is turned into its derived values, such as the half rate, the sample
 * period and the tick length, and when a change is announced. The fixture attaches a recording
 * listener to a fresh CSampleRateInfo, so a test calls Set and then reads both the getters and the
 * log. A new table rate must send one event, while a repeated or refused rate must send none. A
 * refused rate must also leave the earlier values in place.
 */
#include "engine/core/events/CSampleRateInfo.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/events/vmEventListener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
class EventLog : public vmEventListener
{
public:
    int OnEvent(int event, int value, void* sender) override
    {
        events.push_back(event);
        values.push_back(value);
        senders.push_back(sender);
        return 1;
    }
    std::vector<int> events;
    std::vector<int> values;
    std::vector<void*> senders;
};

class CSampleRateInfoTest : public testing::Test
{
protected:
    void SetUp() override { m_info.AddListener(&m_log, -1); }
    // m_log is declared after m_info and so is destroyed first; without this removal m_info would
    // still hold its address at that point.
    void TearDown() override { m_info.RemoveListener(&m_log); }

    CSampleRateInfo m_info;
    EventLog m_log;
};
} // namespace

TEST_F(CSampleRateInfoTest, StartsAt44100)
{
    EXPECT_EQ(m_info.GetSampleRate(), 44100.f);
    EXPECT_EQ(m_info.GetHalfRate(), 22050.f);
    EXPECT_FLOAT_EQ(m_info.GetSamplesPerMs(), 44.1f);
    EXPECT_FLOAT_EQ(m_info.GetSamplePeriod(), 1.f / 44100.f);
    EXPECT_FLOAT_EQ(m_info.GetDoublePeriod(), 2.f / 44100.f);
    // 44100 / 4000 is 11.025, cut to 11 quads, so a tick is 44 samples although a millisecond is
    // 44.1.
    EXPECT_EQ(m_info.GetQuadsPerTick(), 11);
    EXPECT_EQ(m_info.GetSamplesPerTick(), 44);
}

TEST_F(CSampleRateInfoTest, TableRatesDeriveTheirTicksAndNotifyOnce)
{
    struct Case
    {
        float rateHz;
        int quads;
    };
    // 44100 comes last because it is the starting rate: as the first row it would change nothing
    // and send no event.
    const Case cases[] = {{32000.f, 8},   {48000.f, 12},  {88200.f, 22}, {96000.f, 24},
                          {176400.f, 44}, {192000.f, 48}, {44100.f, 11}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rateHz);
        m_log.events.clear();
        EXPECT_TRUE(m_info.Set(c.rateHz));
        EXPECT_TRUE(CSampleRateInfo::IsTableRate(c.rateHz));
        EXPECT_EQ(m_info.GetSampleRate(), c.rateHz);
        EXPECT_EQ(m_info.GetQuadsPerTick(), c.quads);
        EXPECT_EQ(m_info.GetSamplesPerTick(), 4 * c.quads);
        EXPECT_EQ(m_info.GetHalfRate(), c.rateHz * 0.5f);
        EXPECT_FLOAT_EQ(m_info.GetSamplesPerMs(), c.rateHz / 1000.f);
        EXPECT_FLOAT_EQ(m_info.GetSamplePeriod(), 1.f / c.rateHz);
        EXPECT_FLOAT_EQ(m_info.GetDoublePeriod(), 2.f / c.rateHz);
        ASSERT_EQ(m_log.events.size(), 1u);
        EXPECT_EQ(m_log.events[0], kEventSampleRateChanged);
        EXPECT_EQ(m_log.values[0], 0);
        EXPECT_EQ(m_log.senders[0], nullptr);
    }
}

TEST_F(CSampleRateInfoTest, SameRateSendsNothing)
{
    // True means that the rate is usable, not that it changed.
    EXPECT_TRUE(m_info.Set(44100.f));
    EXPECT_TRUE(m_log.events.empty());
}

TEST_F(CSampleRateInfoTest, UnusableRatesAreRefusedAndKeepTheOldRate)
{
    ASSERT_TRUE(m_info.Set(48000.f));
    m_log.events.clear();
    const float inf = std::numeric_limits<float>::infinity();
    // With the rates accepted in the next test, these place the lower limit above 0.5 and at most
    // 1, and the upper one between 768000 and 1e9.
    const float bad[] = {0.f,
                         -0.f,
                         -1.f,
                         -48000.f,
                         std::nanf(""),
                         inf,
                         -inf,
                         0.5f,
                         1e-30f,
                         1e9f,
                         std::numeric_limits<float>::max()};
    for (float rateHz : bad)
    {
        SCOPED_TRACE(rateHz);
        EXPECT_FALSE(m_info.Set(rateHz));
        EXPECT_EQ(m_info.GetSampleRate(), 48000.f);
        EXPECT_EQ(m_info.GetSamplesPerTick(), 48);
        EXPECT_TRUE(std::isfinite(m_info.GetSamplePeriod()));
    }
    EXPECT_TRUE(m_log.events.empty());
}

// Rates outside the table still run: the tick is whole rate / 4000 groups, never less than one.
TEST_F(CSampleRateInfoTest, OtherRatesGetATickOfAtLeastOneQuad)
{
    struct Case
    {
        float rateHz;
        int quads;
    };
    // The quotient is cut, not rounded: 47999 / 4000 is 11.99 and gives 11, while 3999 / 4000
    // gives 0 and is raised to 1.
    const Case cases[] = {{22050.f, 5}, {11025.f, 2},   {8000.f, 2},   {1000.f, 1},    {1.f, 1},
                          {3999.f, 1},  {44100.9f, 11}, {47999.f, 11}, {352800.f, 88}, {768000.f, 192}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rateHz);
        EXPECT_TRUE(m_info.Set(c.rateHz));
        EXPECT_EQ(m_info.GetSampleRate(), c.rateHz);
        EXPECT_EQ(m_info.GetQuadsPerTick(), c.quads);
        EXPECT_EQ(m_info.GetSamplesPerTick(), 4 * c.quads);
        // 44100.9 counts as the table's 44100 although 44101 is nearer, yet GetSampleRate still
        // returns the fraction.
        EXPECT_EQ(CSampleRateInfo::IsTableRate(c.rateHz), c.rateHz == 44100.9f);
    }
}
