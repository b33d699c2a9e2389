// Wave shapers: the transfer curves the parameters give, the display points, the deferred rebuild, the
// stage kernels' bounds, the oscillators' choice list and the shapers' data files.

#include "engine/modulation/shaper/vmWaveShaperMgr.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/shaper/vmShaperKernels.h"
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Each test gets its own plug-in, so parameter values and build counts do not carry over. The
// plug-in is held by the fixture; mgr and shaper are plain pointers obtained from it and are used
// only while it lives.
class ShaperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = testsupport::MakePlugIn();
        mgr = plugin->GetWaveShaperMgr();
        shaper = mgr->GetShaper(0);
    }
    void Set(int id, float value) { shaper->FindParameter(id)->SetValue(value); }
    // GetTable() points at the middle of the table, so negative indices are valid. The tests read
    // from -32000 to 32000.
    double At(int i) const { return shaper->GetTable()[i]; }

    std::unique_ptr<CPlugIn> plugin;
    vmWaveShaperMgr* mgr = nullptr;
    vmWaveShaper* shaper = nullptr;
};
} // namespace

TEST_F(ShaperTest, CurvesFollowTheirFormulas)
{
    struct Case
    {
        const char* what;
        float freq, fm, emphasis, saturation, mix;
        double (*expected)(double c);
    };
    // With mix 0 only the saturation curve is left: at c = 0.5 the first three rows give 0.5,
    // 0.0625 and 0.9375. With mix 1 and emphasis 0 only the sine scaled by c is left, and FM bends
    // its phase: at c = 0.5 the term before 12 pi is 0.75 for -1 and 0.25 for +1.
    const Case cases[] = {
        {"identity", 0.22f, 0.0f, 0.5f, 0.5f, 0.0f, [](double c) { return c; }},
        {"soft start", 0.22f, 0.0f, 0.5f, 0.0f, 0.0f, [](double c) { return std::pow(c, 4); }},
        {"hard start", 0.22f, 0.0f, 0.5f, 1.0f, 0.0f, [](double c) { return 1.0 - std::pow(1.0 - c, 4); }},
        {"sine", 0.5f, 0.0f, 0.0f, 0.5f, 1.0f, [](double c) { return c * std::sin(c * 0.5 * 12.0 * kPi); }},
        {"no frequency", 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, [](double) { return 0.0; }},
        {"fm -1", 1.0f, -1.0f, 0.0f, 0.5f, 1.0f,
         [](double c) { return c * std::sin((2 * c - c * c) * 12.0 * kPi); }},
        {"fm +1", 1.0f, 1.0f, 0.0f, 0.5f, 1.0f, [](double c) { return c * std::sin(c * c * 12.0 * kPi); }},
    };
    for (const Case& c : cases)
    {
        // All five parameters are set for each case, because the shaper keeps the values of the
        // case before. ComputeCurve is then called directly, so the check does not wait for the
        // deferred rebuild.
        Set(vmWaveShaper::kFreqId, c.freq);
        Set(vmWaveShaper::kFmId, c.fm);
        Set(vmWaveShaper::kEmphasisId, c.emphasis);
        Set(vmWaveShaper::kSaturationId, c.saturation);
        Set(vmWaveShaper::kMixId, c.mix);
        shaper->ComputeCurve();
        for (int i = 0; i <= 32000; i += 1601)
        {
            // Full scale is index 31999, so the last entry, 32000, lies just above 1. This loop
            // ends at 30419; the test of the defaults reaches the last entry.
            const double x = i / 31999.0;
            ASSERT_NEAR(At(i), c.expected(x), 2e-4) << c.what << " " << i;
            // The negative half must mirror the positive one exactly. At i = 0 this compares 0
            // with -0, which are equal, so the sign of the middle entry needs the signbit check
            // below.
            ASSERT_EQ(At(-i), -At(i)) << c.what;
        }
        EXPECT_TRUE(std::signbit(At(0))) << c.what; // table[0] is written last as -0.0
    }
}

TEST_F(ShaperTest, FreshShaperHoldsTheCurveOfItsDefaults)
{
    // "Freq" 0.22, "FM" 0, "Emphasis" 0.5, "Saturat." 0.5 and "Mix" 0.5: half the identity, half the
    // emphasised sine.
    const auto expected = [](double c)
    {
        const double s = std::sin(c * 0.22 * 12.0 * kPi);
        // At emphasis 0.5 the two weights always add up to 0.5, so p is half the sine plus half of
        // c, and the whole curve comes to 0.75 c + 0.25 s. At c = 1 that is about 0.976.
        const double p = s * (0.5 * c + 0.5 * (1.0 - c)) + 0.5 * c;
        return 0.5 * c + 0.5 * p;
    };
    // Dry/wet is kept beside the table and is no part of the expected curve. Nothing is set or
    // computed in this test, so the table must already be filled when the plug-in has been made.
    EXPECT_EQ(shaper->GetDryWet(), 0.75f);
    for (int i = 0; i <= 32000; i += 1000)
    {
        ASSERT_NEAR(At(i), expected(i / 31999.0), 2e-5) << i;
        ASSERT_EQ(At(-i), -At(i)) << i;
    }
}

TEST_F(ShaperTest, ChangesAreRebuiltOnceByTheServiceAndDisplayPointsStayInside)
{
    // Builds are counted from here, since making the shaper may already have raised the count.
    const unsigned builds = shaper->GetBuildCount();
    // Mix 0 with saturation 0.5 turns the curve into the identity, which the display points below
    // rely on: each point then equals its own position.
    Set(vmWaveShaper::kMixId, 0.0f);
    Set(vmWaveShaper::kSaturationId, 0.5f);
    Set(vmWaveShaper::kDryWetId, 0.3f);
    // Runs what is still pending now, so that the checks need not wait for the worker. Three
    // changes give at least one build when they are merged and at most three when each is taken
    // alone.
    plugin->GetRebuildService().RunPending();
    // The worker may have taken some of the changes first; never more than one build per change run.
    EXPECT_GE(shaper->GetBuildCount(), builds + 1);
    EXPECT_LE(shaper->GetBuildCount(), builds + 3);
    EXPECT_FALSE(shaper->IsRebuildPending());
    EXPECT_EQ(shaper->GetDryWet(), 0.3f);

    std::vector<float> points(201);
    // The 201 points spread evenly from index -31998 to 31998, about 320 entries apart, which puts
    // point 100 exactly on the middle.
    shaper->GetCurve(points.data(), 201);
    EXPECT_NEAR(points[0], -31998.0 / 31999.0, 1e-6);
    EXPECT_EQ(points[100], 0.0f);
    EXPECT_NEAR(points[200], 31998.0 / 31999.0, 1e-6);
    // A single point has no span to spread over and must give the middle. The start value 5 shows
    // that the call really writes it.
    float one = 5.0f;
    shaper->GetCurve(&one, 1);
    EXPECT_EQ(one, 0.0f);
}

TEST(vmShaperKernels, LookupsStayInsideTheTableAndNanReadsTheMiddle)
{
    // Each entry holds its own distance from the middle, so a lookup's result tells directly which
    // index was read.
    std::vector<float> table(64001);
    for (int i = 0; i < 64001; ++i)
        table[i] = static_cast<float>(i - 32000);
    const float* middle = table.data() + 32000;
    EXPECT_EQ(ShaperLookupScalar(middle, 0.5f), 15999.0f);
    EXPECT_EQ(ShaperLookupScalar(middle, 7.0f), 31998.0f);
    // The input has to be limited before it becomes an index, because a product this large does
    // not fit an int.
    EXPECT_EQ(ShaperLookupScalar(middle, -1e30f), -31998.0f);
    EXPECT_EQ(ShaperLookupScalar(middle, NAN), 0.0f);

    // Eight samples fill two groups of four lanes, and the bad values sit among good ones, so a
    // lane that spoils its neighbours would show.
    const std::vector<float> work = {0.5f, 3.0f, -9.0f, NAN, INFINITY, -INFINITY, 0.0f, -0.25f};
    std::vector<float> scalar(8, 1.0f), sse(8, 1.0f);
    // With depth 1, step 0 and wet 1 the buffer's old content drops out, and what remains is the
    // plain table value for each work sample. The first argument is both dry input and output.
    ShaperMixScalar(scalar.data(), work.data(), 8, middle, 1.0f, 0.0f, 1.0f);
    ShaperMixSse(sse.data(), work.data(), 8, middle, 1.0f, 0.0f, 1.0f);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE(std::isfinite(scalar[i]) && std::fabs(scalar[i]) <= 31998.0f) << i;
        EXPECT_TRUE(std::isfinite(sse[i]) && std::fabs(sse[i]) <= 31998.0f) << i;
    }
    EXPECT_EQ(sse[3], 0.0f);
    // Dry/wet 0 passes the input.
    std::vector<float> dry = {0.1f, 0.2f, 0.3f, 0.4f};
    // The fourth work sample is NaN, so the lookup must be finite even when it counts for nothing:
    // NaN times 0 would still be NaN.
    ShaperMixSse(dry.data(), work.data(), 4, middle, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(dry, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST(vmShaperKernels, ScalarAndFourLaneFormsAgreeAlongADepthRamp)
{
    // A smooth odd curve, so the forms' slightly different index scales differ by its slope times a step.
    std::vector<float> table(64001);
    for (int i = -32000; i <= 32000; ++i)
    {
        const double x = i / 31999.0;
        table[static_cast<std::size_t>(i + 32000)] = static_cast<float>(std::sin(3.0 * x));
    }
    const float* middle = table.data() + 32000;
    constexpr int kSamples = 96;
    struct Case
    {
        float depthStart, depthStep, wet;
    };
    // Rising and falling depths, and one that takes the input far beyond the table's ends.
    const Case cases[] = {{0.0f, 1.0f / kSamples, 1.0f}, {1.0f, -0.5f / kSamples, 0.3f}, {3.0f, 0.0f, 0.8f}};
    for (const Case& c : cases)
    {
        std::vector<float> work(kSamples), dry(kSamples);
        for (int i = 0; i < kSamples; ++i)
        {
            // The peaks of 1.2 pass the table's range even at depth 1, so the ramps meet the limit
            // as well; at depth 3 the input reaches about 3.6.
            work[static_cast<std::size_t>(i)] = static_cast<float>(1.2 * std::sin(0.37 * i));
            dry[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::cos(0.11 * i));
        }
        std::vector<float> scalar = dry, lanes = dry;
        ShaperMixScalar(scalar.data(), work.data(), kSamples, middle, c.depthStart, c.depthStep, c.wet);
        ShaperMixSse(lanes.data(), work.data(), kSamples, middle, c.depthStart, c.depthStep, c.wet);
        for (int i = 0; i < kSamples; ++i)
        {
            // The ramp's first sample is one step on, its last at start + n steps.
            const double depth = c.depthStart + (i + 1) * static_cast<double>(c.depthStep);
            // In the second case the last sample has depth 1 - 96 x 0.5 / 96 = 0.5. The limit
            // applies to depth times input, not to the input alone.
            const double x = std::clamp(depth * work[static_cast<std::size_t>(i)], -1.0, 1.0);
            const double expected =
                dry[static_cast<std::size_t>(i)] * (1.0 - c.wet) + std::sin(3.0 * x) * c.wet;
            // The curve's steepest slope is 3, so one table step is worth about 9.4e-5 and the
            // tolerance covers roughly three steps.
            EXPECT_NEAR(scalar[static_cast<std::size_t>(i)], expected, 3e-4) << c.depthStart << " " << i;
            EXPECT_NEAR(lanes[static_cast<std::size_t>(i)], scalar[static_cast<std::size_t>(i)], 3e-4)
                << c.depthStart << " " << i;
        }
    }
}

TEST(vmShaperKernels, SmootherIsAOnePoleThatForgetsNanAndDecaysToZero)
{
    const std::vector<float> step(8, 1.0f);
    std::vector<float> work(8);
    // Each tick gives keep x state + take x input, so a step from 0 runs 0.1, 0.19, 0.271 and so
    // on. The returned state is the last output, ready to start the next block.
    float state = ShaperSmooth(work.data(), step.data(), 8, 0.0f, 0.9f, 0.1f);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(work[static_cast<std::size_t>(i)], 1.0 - std::pow(0.9, i + 1), 1e-6) << i;
    EXPECT_EQ(state, work[7]);
    // keep 0, take 1 passes the input (the display channel's setting).
    const std::vector<float> ramp = {0.1f, -0.2f, 0.3f, -0.4f};
    EXPECT_EQ(ShaperSmooth(work.data(), ramp.data(), 4, 0.7f, 0.0f, 1.0f), -0.4f);
    EXPECT_EQ(std::vector<float>(work.begin(), work.begin() + 4), ramp);

    // A bad sample spoils its own tick only; silence ends at 0, not in denormals.
    const std::vector<float> bad = {NAN, 0.0f, 0.0f, 0.0f};
    // The NaN tick also drops the old state: had 0.5 been kept, three silent ticks would leave
    // about 0.36 instead of exactly 0.
    EXPECT_EQ(ShaperSmooth(work.data(), bad.data(), 4, 0.5f, 0.9f, 0.1f), 0.0f);
    const std::vector<float> silence(4000, 0.0f);
    std::vector<float> quiet(4000);
    // Multiplying by 0.9 alone need not reach 0: with gradual underflow the smallest denormals
    // round back to themselves. The exact 0 therefore needs a cut in the smoother.
    EXPECT_EQ(ShaperSmooth(quiet.data(), silence.data(), 4000, 1.0f, 0.9f, 0.1f), 0.0f);
}

TEST_F(ShaperTest, ShaperListAndDataFiles)
{
    CParamOptionList list;
    mgr->FillShaperList(list, "Wave Shaper ");
    EXPECT_EQ(mgr->FindShaper(0), nullptr);
    // A shaper's id is 49 x 256 plus its index, so 12546 is the third shaper. Id 0 and ids outside
    // the shapers' range give null.
    EXPECT_EQ(mgr->FindShaper(49 * 256 + 2), mgr->GetShaper(2));
    EXPECT_EQ(mgr->FindShaper(12345), nullptr);
    EXPECT_EQ(shaper->GetId(), 49 * 256);

    Set(vmWaveShaper::kFreqId, 0.9f);
    ASSERT_TRUE(mgr->Copy());
    // Copy and Paste work on the shaper of the current page. Moving the page between them carries
    // the first shaper's values to the third.
    mgr->FindParameter(vmWaveShaperMgr::kPageId)->SetValue(2.0f);
    ASSERT_TRUE(mgr->Paste());
    EXPECT_EQ(mgr->GetShaper(2)->FindParameter(vmWaveShaper::kFreqId)->GetValue(), 0.9f);

    // With envelope data on the clipboard a shaper's paste is refused and changes nothing.
    auto fresh = testsupport::MakePlugIn();
    // The unchecked cast relies on the test plug-in being made with the headless UI, which keeps
    // the last message for reading.
    auto& freshUi = static_cast<vmHeadlessUi&>(fresh->GetUi());
    ASSERT_TRUE(fresh->GetEnvelopeMgr()->Copy());
    const float freq =
        fresh->GetWaveShaperMgr()->GetShaper(0)->FindParameter(vmWaveShaper::kFreqId)->GetValue();
    EXPECT_FALSE(fresh->GetWaveShaperMgr()->Paste());
    EXPECT_EQ(freshUi.GetLastMessage(), "Wave Shaper Error: Data not suitable for this wave shaper");
    EXPECT_EQ(fresh->GetWaveShaperMgr()->GetShaper(0)->FindParameter(vmWaveShaper::kFreqId)->GetValue(),
              freq);
}
