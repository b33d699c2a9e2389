/*
 * Checks how a modulation record turns a base value, an amount and up to two sources into a
 * parameter value. Setters only change the settings; GetValue notices a changed setting or source
 * value, computes once and otherwise returns the result it kept, which the compute counter makes
 * visible. The fixture's record belongs to voice 3, and its sources are changed by writing their
 * public values. The last tests cover the source side: which address a voice reads and when a
 * change of use is reported.
 */
#include "engine/modulation/CModulationTarget.h"

#include "ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using modtest::ValueSource;

// A record on a parameter with range 0..10 and base 4, fed by two mono sources.
class CModulationTargetTest : public ::testing::Test
{
protected:
    CModulationTargetTest()
    {
        // The base is held by the record and set apart from the parameter's own value. Without
        // SetActive(true) below, GetValue would return this base and ignore both sources.
        m_record.SetBase(4.0f);
        m_record.SetSource1(&m_a);
        m_record.SetSource2(&m_b);
        m_record.SetAmount(0.5f);
        m_record.SetActive(true);
    }

    CParamContainer m_container{nullptr, -1, "Module", g_layoutAllParameters};
    static CParameter* MakeCutoff(CParamContainer* pContainer)
    {
        // Owned by the container.
        auto* pParameter = new CParameter(pContainer, PAR_STORE_PROGRAM, 0, 7, "Cutoff", 4.0f);
        pParameter->SetRange(0.0f, 10.0f);
        return pParameter;
    }

    // Members are built in the order declared: the container must exist before the parameter, and
    // the parameter before the record made on it.
    CParameter* m_pParameter = MakeCutoff(&m_container);
    CModulationTarget m_record{m_pParameter, 3};
    ValueSource m_a;
    ValueSource m_b;
};
} // namespace

// Combinations and modes against values worked out by hand (base 4 in 0..10, amount 0.5).
TEST_F(CModulationTargetTest, CombinesAndScalesBothInputs)
{
    struct Case
    {
        float a, b;
        bool invert1, invert2;
        int combination, mode;
        float expected;
    };
    // With v as the combined input, up gives 4 + 0.5 x v x 6 and down gives 4 - 0.5 x v x 4, so
    // 0.8 up is 6.4 and 0.3 down is 3.4. Bipolar first turns v into 2v - 1 and uses 6 above the
    // base, 4 below. Product multiplies before that step: 0.4 becomes -0.2, giving 3.6. Vca
    // centres source 1 first and then scales by source 2: 0.6 x 0.5 = 0.3, giving 4.9.
    const Case cases[] = {
        {0.8f, 0.3f, false, false, CModulationTarget::kCombineSource1, CModulationTarget::kModeUp, 6.4f},
        {0.8f, 0.3f, false, false, CModulationTarget::kCombineSource2, CModulationTarget::kModeDown, 3.4f},
        {0.8f, 0.5f, false, false, CModulationTarget::kCombineVca, CModulationTarget::kModeBipolar, 4.9f},
        {0.9f, 0.0f, false, false, CModulationTarget::kCombineVca, CModulationTarget::kModeBipolar, 4.0f},
        {0.8f, 0.2f, false, false, CModulationTarget::kCombineAverage, CModulationTarget::kModeUp, 5.5f},
        {0.8f, 0.5f, false, false, CModulationTarget::kCombineProduct, CModulationTarget::kModeBipolar, 3.6f},
        {0.2f, 0.7f, false, false, CModulationTarget::kCombineMax, CModulationTarget::kModeUp, 6.1f},
        {0.2f, 0.7f, false, false, CModulationTarget::kCombineMin, CModulationTarget::kModeDown, 3.6f},
        {0.8f, 0.3f, true, false, CModulationTarget::kCombineSource1, CModulationTarget::kModeUp, 4.6f},
        {0.8f, 0.3f, false, true, CModulationTarget::kCombineSource2, CModulationTarget::kModeDown, 2.6f},
        // Bipolar: the middle leaves the base, the ends reach amount x the way to the range's ends.
        {0.5f, 0.0f, false, false, CModulationTarget::kCombineSource1, CModulationTarget::kModeBipolar, 4.0f},
        {1.0f, 0.0f, false, false, CModulationTarget::kCombineSource1, CModulationTarget::kModeBipolar, 7.0f},
        {0.0f, 0.0f, false, false, CModulationTarget::kCombineSource1, CModulationTarget::kModeBipolar, 2.0f},
    };
    for (const Case& c : cases)
    {
        m_a.mono = c.a;
        m_b.mono = c.b;
        m_record.SetShape(c.invert1, c.invert2, c.combination, c.mode);
        EXPECT_NEAR(m_record.GetValue(), c.expected, 1e-5f)
            << "combination " << c.combination << " mode " << c.mode << " a " << c.a << " b " << c.b;
    }
}

TEST_F(CModulationTargetTest, InactiveRecordGivesTheBaseWhateverItsSources)
{
    m_a.mono = 1.0f;
    m_record.SetActive(false);
    EXPECT_EQ(m_record.GetValue(), 4.0f);
    // A base set while the record is inactive must show at once, not only after it is switched on.
    m_record.SetBase(6.0f);
    EXPECT_EQ(m_record.GetValue(), 6.0f);
}

// The host or the editor changes the amount and the base while the audio thread reads: every read stays
// in range, the first read after the last change takes it up, and reads with nothing changed compute
// nothing.
TEST_F(CModulationTargetTest, ChangesFromAnotherThreadAreTakenUpAtTheNextRead)
{
    m_a.mono = 1.0f;
    m_record.SetShape(false, false, CModulationTarget::kCombineSource1, CModulationTarget::kModeUp);
    std::atomic<bool> done{false};
    std::thread host(
        [this, &done]
        {
            for (int i = 0; i <= 2000; ++i)
            {
                // Amount runs over 0..1 and base over 0..6, so even a read between the two
                // setters, mixing a new amount with an old base, has a result inside 0..10.
                m_record.SetAmount(static_cast<float>(i % 11) / 10.0f);
                m_record.SetBase(static_cast<float>(i % 7));
            }
            m_record.SetAmount(0.25f);
            m_record.SetBase(2.0f);
            // The release store pairs with the acquire load in the loop: once the reader sees
            // true, it also sees the final amount and base.
            done.store(true, std::memory_order_release);
        });
    while (!done.load(std::memory_order_acquire))
    {
        const float value = m_record.GetValue();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 10.0f);
    }
    host.join();
    EXPECT_FLOAT_EQ(m_record.GetValue(), 4.0f) << "base 2 moved a quarter of the way up to 10";
    const unsigned computed = m_record.GetComputeCount();
    EXPECT_FLOAT_EQ(m_record.GetValue(), 4.0f);
    EXPECT_EQ(m_record.GetComputeCount(), computed);
    m_record.SetAmount(0.5f);
    EXPECT_FLOAT_EQ(m_record.GetValue(), 6.0f);
    EXPECT_EQ(m_record.GetComputeCount(), computed + 1);
}

// Only what the combination reads causes work; a removed source holds the last value it gave.
TEST_F(CModulationTargetTest, RecomputesOnlyWhenAReadInputOrASettingChanges)
{
    m_a.mono = 0.6f;
    m_record.SetShape(false, false, CModulationTarget::kCombineSource1, CModulationTarget::kModeUp);
    const float first = m_record.GetValue();
    const unsigned computed = m_record.GetComputeCount();
    m_b.mono = 0.9f;
    EXPECT_EQ(m_record.GetValue(), first);
    EXPECT_EQ(m_record.GetComputeCount(), computed) << "source 2 is ignored by combination 0";

    m_a.mono = 0.2f;
    EXPECT_NEAR(m_record.GetValue(), 4.6f, 1e-5f);
    EXPECT_EQ(m_record.GetComputeCount(), computed + 1);

    // Source 1 last read 0.2, so the result stays 4 + 0.5 x 0.2 x 6 = 4.6; still attached, the 1.0
    // set next would give 7.
    m_record.SetSource1(nullptr);
    m_a.mono = 1.0f;
    EXPECT_NEAR(m_record.GetValue(), 4.6f, 1e-5f) << "the input keeps the value it read last";
}

// A source outside 0..1 or a NaN must not drive the parameter outside its range.
TEST_F(CModulationTargetTest, ResultStaysInsideTheRangeAndNanGivesTheBase)
{
    m_record.SetAmount(1.0f);
    struct Case
    {
        float a;
        int mode;
        float expected;
    };
    // The result is limited, not the input: -2 in up mode gives 4 - 2 x 6 = -8 and ends at 0,
    // where an input held to 0..1 would have left the base 4. Infinity still counts as a direction
    // and reaches the end of the range; only NaN falls back to the base.
    const Case cases[] = {
        {3.0f, CModulationTarget::kModeUp, 10.0f},  {-2.0f, CModulationTarget::kModeUp, 0.0f},
        {3.0f, CModulationTarget::kModeDown, 0.0f}, {5.0f, CModulationTarget::kModeBipolar, 10.0f},
        {NAN, CModulationTarget::kModeUp, 4.0f},    {INFINITY, CModulationTarget::kModeBipolar, 10.0f}};
    for (const Case& c : cases)
    {
        m_a.mono = c.a;
        m_record.SetShape(false, false, CModulationTarget::kCombineSource1, c.mode);
        EXPECT_EQ(m_record.GetValue(), c.expected) << c.a << " mode " << c.mode;
    }
}

// A record reads a polyphonic source's own voice, a mono source's single value, and a mono channel (voice
// -1) always the mono value.
TEST_F(CModulationTargetTest, ReadsTheVoiceOfItsChannel)
{
    ValueSource poly;
    poly.MakePolyphonic();
    poly.mono = 0.1f;
    poly.voices[3] = 0.9f;
    m_record.SetSource1(&poly);
    m_record.SetShape(false, false, CModulationTarget::kCombineSource1, CModulationTarget::kModeUp);
    EXPECT_NEAR(m_record.GetValue(), 4.0f + 6.0f * 0.5f * 0.9f, 1e-5f);

    // A second record on the same parameter, as another channel would have. It gets no SetShape,
    // and the expected 4.3 shows that a new record acts like source 1 in up mode.
    CModulationTarget mono(m_pParameter, -1);
    mono.SetBase(4.0f);
    mono.SetAmount(0.5f);
    mono.SetSource1(&poly);
    mono.SetActive(true);
    EXPECT_NEAR(mono.GetValue(), 4.0f + 6.0f * 0.5f * 0.1f, 1e-5f);
}

TEST(CModulationSource, OutputsReadZeroUntilPublishedAndOutOfRangeVoicesReadZero)
{
    CModulationSource bare(nullptr, false);
    // A source that has published nothing still returns a readable address, so callers can
    // dereference it without a null check.
    EXPECT_EQ(*bare.GetOutput(0), 0.0f);
    EXPECT_FALSE(bare.IsPolyphonic());

    ValueSource source;
    source.mono = 0.7f;
    EXPECT_EQ(source.GetOutput(3), &source.mono) << "a mono source answers every voice with its mono value";
    source.MakePolyphonic();
    EXPECT_EQ(source.GetOutput(3), &source.voices[3]);
    // Bad voice numbers share one address that reads 0. Here -1 is out of range too, so a mono
    // record cannot get a polyphonic source's mono value through GetOutput(-1).
    for (int voice : {16, -1, 1000})
    {
        EXPECT_EQ(*source.GetOutput(voice), 0.0f) << voice;
        EXPECT_EQ(source.GetOutput(voice), source.GetOutput(16));
    }
}

TEST(CModulationSource, InUseChangeIsReportedOnlyWhenTheFlagChanges)
{
    ValueSource source;
    EXPECT_TRUE(source.IsInUse());
    // A source starts in use, so this first call changes nothing and must leave no entry.
    source.SetInUse(true);
    source.SetInUse(false);
    source.SetInUse(false);
    source.SetInUse(true);
    EXPECT_EQ(source.inUseChanges, (std::vector<bool>{false, true}));
}
