// The formant effect in a slot: what it builds, each vowel's strongest band at 44.1 and 48 kHz, Glide, a
// request that comes back before the next step, Dry/Wet 0, the vowel link, resets, its data files, and loud
// or broken input.

#include "engine/effects/formant/CFormant.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CBuddyConnector.h"
#include "engine/core/params/CParameter.h"
#include "engine/effects/formant/CFormantChannel.h"
#include "engine/modulation/CModulationUnit.h"
#include "support/AudioAnalysis.h"
#include "support/EffectTestSupport.h"

#include "FormantTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using effecttest::Noise;
using effecttest::SlotFixture;
using effecttest::Stereo;

namespace
{
using F = CFormant;

// The middle of a vowel's band of values.
float VowelValue(int vowel)
{
    // Vowel 0 gives 0.1, vowel 2 gives 0.5 and vowel 4 gives 0.9. Each lies 0.1 away from the
    // nearest band edge, so float rounding cannot tip a test into the neighbouring vowel.
    return (static_cast<float>(vowel) + 0.5f) / 5.0f;
}

// Slot 151 with the formant selected, on and fed by a test source.
class FormantSlot : public SlotFixture
{
public:
    // The two flags matter: a SlotFixture with default arguments has no formant, as the end of the
    // first test shows, and Formant() dereferences GetFormant() unchecked.
    explicit FormantSlot(float rateHz = 48000.0f) : SlotFixture(rateHz, true, true)
    {
        SetType(CEffectMgr::kTypeFormant);
    }
    CFormant& Formant() { return *slot->GetFormant(); }
    CParameter& Param(int id) { return *Formant().FindParameter(id); }
    void Set(int id, float value) { Formant().SetParameterValue(id, value); }
    const CFilterFormantMorphable& Left() { return Formant().GetEffectChannel()->GetLeftFilter(); }
    const CFilterFormantMorphable& Right() { return Formant().GetEffectChannel()->GetRightFilter(); }
    // Ticks [first, first + count) of the input, one at a time; after each, visit(tick index).
    template <class Visit> Stereo RenderTicks(const Stereo& input, int first, int count, Visit visit)
    {
        // The input must hold at least (first + count) * n frames, as nothing here checks it.
        // Rendering one tick per call lets visit read the filters' state between ticks, or set
        // parameters that the next tick then sees. The index it gets counts from the start of the
        // input, not of this call, so a render split over several calls keeps one numbering.
        const int n = SamplesPerTick();
        Stereo output(count * n);
        for (int t = 0; t < count; ++t)
        {
            Stereo tick(n);
            const int from = (first + t) * n;
            std::copy(input.left.begin() + from, input.left.begin() + from + n, tick.left.begin());
            std::copy(input.right.begin() + from, input.right.begin() + from + n, tick.right.begin());
            const Stereo out = Render(tick);
            std::copy(out.left.begin(), out.left.end(), output.left.begin() + t * n);
            std::copy(out.right.begin(), out.right.end(), output.right.begin() + t * n);
            visit(first + t);
        }
        return output;
    }
};

// Largest absolute difference over frames [from, to); both vectors must reach up to `to`. A NaN
// difference does not show in the result, because std::max keeps the old value when the comparison
// is false, so a caller that may meet NaN has to test for finite values separately.
double MaxDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from,
                     std::size_t to)
{
    double worst = 0.0;
    for (std::size_t i = from; i < to; ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
    return worst;
}
} // namespace

TEST(CFormant, SlotBuildsTheFormantWithTheIdsProgramsStore)
{
    // With slot id 151 the formant's id is 151 * 256 + 4 = 38660. The same scheme goes one level
    // deeper: the Vowel L unit is 38660 * 256 + 1 = 9896961 and the link 38660 * 256 + 100 =
    // 9897060. Changing a child number would detach the values that stored programs hold under
    // these ids.
    FormantSlot f;
    CFormant& formant = f.Formant();
    EXPECT_EQ(f.slot->GetCurrentEffect(), &formant);
    EXPECT_EQ(formant.GetId(), 151 * 256 + 4);
    EXPECT_EQ(formant.GetDataFormatName(), "Data(Formant)");
    // The units and the link live under the formant's id; their parameters are stored under these ids.
    const int unitChild[] = {1, 2, 10, 20};
    // Paired by index with unitChild, in the order of GetUnit(); the child numbers have gaps, so
    // they cannot be derived from i.
    const int unitTarget[] = {F::kVowelLId, F::kVowelRId, F::kGlideId, F::kDryWetId};
    for (int i = 0; i < F::kUnitCount; ++i)
    {
        ASSERT_NE(formant.GetUnit(i), nullptr);
        EXPECT_EQ(formant.GetUnit(i)->GetId(), formant.GetId() * 256 + unitChild[i]);
        EXPECT_EQ(formant.GetUnit(i)->GetTargetId(), unitTarget[i]);
    }
    EXPECT_EQ(formant.GetBuddyConnectorMgr()->GetId(), formant.GetId() * 256 + 100);

    EXPECT_EQ(f.Param(F::kVowelLId).GetValue(), 0.0f);
    EXPECT_EQ(f.Param(F::kDryWetId).GetValue(), 1.0f);
    EXPECT_EQ(f.Param(F::kGlideId).GetMaximum(), 500.0f);
    // Half way along the Glide gauge is a quarter of the range: fine steps for short glides.
    EXPECT_FLOAT_EQ(f.Param(F::kGlideId).NormalisedToValue(0.5f), 125.0f);
    EXPECT_FALSE(f.Param(F::kVowelLId).IsAutomatable());

    // Without a source list a slot has no formant; its type then passes the input through.
    SlotFixture plain;
    EXPECT_EQ(plain.slot->GetFormant(), nullptr);
}

TEST(CFormant, DisplayedLetterIsTheVowelTheValueSelects)
{
    struct Case
    {
        float value;
        const char* text;
        int vowel;
    };
    // The edges are the point of this table: 0.2 still belongs to A and 0.8 to O, where truncating
    // value * 5 would give 1 and 4. At the top, 1.0 must stay on vowel 4 instead of running on to
    // a sixth.
    const Case cases[] = {{0.0f, "A (0%)", 0},   {0.1f, "A (10%)", 0},  {0.2f, "A (20%)", 0},
                          {0.25f, "E (25%)", 1}, {0.5f, "I (50%)", 2},  {0.79f, "O (79%)", 3},
                          {0.8f, "O (80%)", 3},  {0.81f, "U (81%)", 4}, {1.0f, "U (100%)", 4}};
    FormantSlot f;
    for (const Case& c : cases)
    {
        f.Set(F::kVowelLId, c.value);
        char text[PAR_DISPLAY_TEXT_SIZE];
        f.Param(F::kVowelLId).GetDisplayText(text);
        EXPECT_EQ(std::string(text), c.text) << c.value;
        EXPECT_EQ(CFormantChannel::VowelIndex(c.value), c.vowel) << c.value;
    }
    // Converting a NaN to an integer is undefined in C++, so the index needs an answer of its own:
    // 0, which is a valid vowel.
    EXPECT_EQ(CFormantChannel::VowelIndex(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(CFormant, StrongestBandOfNoiseIdentifiesEachVowelAndMovesWithTheRate)
{
    constexpr int kFft = 8192;
    for (float rate : {44100.0f, 48000.0f})
    {
        FormantSlot f(rate);
        const Stereo in = Noise(static_cast<int>(rate), 1.0f);
        // One slot runs through all vowels, so every pass also starts from the filters of the pass
        // before. The pairs left/right are 0/2, 1/3, 2/4, 3/0 and 4/1: each side meets each vowel
        // once and the two never agree, so swapped or shared channels would show.
        for (int vowel = 0; vowel < 5; ++vowel)
        {
            // The right channel on another vowel: the two sides filter apart.
            const int rightVowel = (vowel + 2) % 5;
            f.Set(F::kVowelLId, VowelValue(vowel));
            f.Set(F::kVowelRId, VowelValue(rightVowel));
            f.Settle();
            Stereo out = f.Render(in);
            // Brings the output to the input's length, so that both signals handed to ResponseDb
            // cover the same frames.
            out.left.resize(in.left.size());
            out.right.resize(in.right.size());
            // The table holds the frequencies for 44.1 kHz. The formants are expected to move in
            // proportion to the sample rate: at 48 kHz the factor is 1.088, so a band at 1000 Hz
            // would be looked for at 1088 Hz. The FFT bins are 5.4 to 5.9 Hz wide, which the
            // tolerance of 1.5 % has to leave room for.
            const double scale = rate / 44100.0;
            const double leftHz =
                formanttest::StrongestBandHz(audiotest::ResponseDb(in.left, out.left, kFft), kFft, rate);
            const double rightHz =
                formanttest::StrongestBandHz(audiotest::ResponseDb(in.right, out.right, kFft), kFft, rate);
            EXPECT_NEAR(leftHz / (formanttest::kStrongestFormantHz[vowel] * scale), 1.0, 0.015)
                << rate << " vowel " << vowel;
            EXPECT_NEAR(rightHz / (formanttest::kStrongestFormantHz[rightVowel] * scale), 1.0, 0.015)
                << rate << " vowel " << rightVowel;
        }
    }
}

TEST(CFormant, Glide500FadesOver101StepsAndThenSoundsAsIfOnTheNewVowelAllAlong)
{
    // The fade takes 505 ticks and is over by tick 560 at the latest, which leaves at least 140
    // ticks to compare with the reference. A longer Glide or a later change needs more ticks.
    constexpr int kTicks = 700;
    constexpr int kChangeTick = 50;
    for (float rate : {48000.0f, 44100.0f})
    {
        SCOPED_TRACE(rate);
        FormantSlot gliding(rate);
        FormantSlot reference(rate);
        gliding.Set(F::kGlideId, 500.0f);
        // The reference is on the new vowel before its first rendered tick and hears the very same
        // noise, so any difference between the two outputs comes from the fade.
        reference.Set(F::kVowelLId, VowelValue(2));
        gliding.Settle();
        reference.Settle();
        const int n = gliding.SamplesPerTick();
        const Stereo in = Noise(kTicks * n, 1.0f);
        const Stereo expected = reference.Render(in);

        const auto ignore = [](int) {};
        // The part before the change is kept and joined to the rest below, so that frame indices
        // in `left` match those in `expected`.
        const Stereo before = gliding.RenderTicks(in, 0, kChangeTick, ignore);
        gliding.Set(F::kVowelLId, VowelValue(2));
        int fadingTicks = 0;
        int lastFadingTick = -1;
        const Stereo after = gliding.RenderTicks(in, kChangeTick, kTicks - kChangeTick,
                                                 [&](int tick)
                                                 {
                                                     if (gliding.Left().IsFading())
                                                     {
                                                         ++fadingTicks;
                                                         lastFadingTick = tick;
                                                     }
                                                 });
        std::vector<float> left = before.left;
        left.insert(left.end(), after.left.begin(), after.left.end());

        // 101 steps of 5 ticks, taken up at the first step after the change. The flag is read after each
        // tick: the fade sounds from the tick after it is first seen to the one after it is last seen.
        EXPECT_EQ(fadingTicks, 101 * 5);
        // If the flag is first seen after tick 50, it is last seen after tick 554, that tick's
        // successor 555 still carries the fade, and 556 is the first pure one. A step starts every
        // 5 ticks, so the change may wait up to 4 ticks more, which gives the range 556 to 560
        // checked here.
        const int firstPureTick = lastFadingTick + 2;
        ASSERT_GE(firstPureTick, kChangeTick + 101 * 5 + 1);
        EXPECT_LE(firstPureTick, kChangeTick + 101 * 5 + 5);
        const auto sample = [n](int tick) { return static_cast<std::size_t>(tick * n); };
        // The last step still mixes in the old vowel; from its end on only the new one sounds.
        EXPECT_GT(MaxDifference(left, expected.left, sample(firstPureTick - 5), sample(firstPureTick)), 1e-3);
        // A tolerance instead of equality: the two filters reached this vowel through different
        // histories.
        EXPECT_LT(MaxDifference(left, expected.left, sample(firstPureTick), sample(kTicks)), 1e-4);
        EXPECT_EQ(gliding.Left().GetSoundingVowel(), 2);
    }
}

TEST(CFormant, RequestThatComesBackBeforeTheNextStepStartsNoFade)
{
    const Stereo in = Noise(300 * 48, 1.0f);
    std::vector<float> outputs[2];
    for (int toggle = 0; toggle < 2; ++toggle)
    {
        // Both runs do the same up to the toggle; only the second one asks for vowel 0 in between.
        FormantSlot f;
        f.Set(F::kVowelLId, VowelValue(2));
        // Render until the step that takes up the vowel starts; it ends 5 ticks later, right at a step.
        int tick = 0;
        bool fading = false;
        // Latches: once a fade was seen the flag stays true, so a short fade in the middle of a
        // longer render is not missed.
        const auto watch = [&](int) { fading = fading || f.Left().IsFading(); };
        while (!fading && tick < 10)
            f.RenderTicks(in, tick++, 1, watch);
        ASSERT_TRUE(fading);
        // The loop stopped right after the first tick that showed the fade, so 5 more ticks end at
        // the same place within the next step. That fixes the phase: the 2 ticks of the toggle
        // below fit before the following step. If the fade shows after tick 0, the toggle covers
        // ticks 6 and 7 and the rest runs from 8 to 299.
        f.RenderTicks(in, tick, 5, [](int) {});
        tick += 5;
        ASSERT_FALSE(f.Left().IsFading());
        ASSERT_EQ(f.Left().GetCurrentVowel(), 2);

        // Must be cleared, as the watch above has left it true from the first fade.
        fading = false;
        if (toggle != 0)
            f.Set(F::kVowelLId, VowelValue(0));
        outputs[toggle] = f.RenderTicks(in, tick, 2, watch).left;
        f.Set(F::kVowelLId, VowelValue(2));
        const Stereo rest = f.RenderTicks(in, tick + 2, 300 - tick - 2, watch);
        outputs[toggle].insert(outputs[toggle].end(), rest.left.begin(), rest.left.end());
        EXPECT_FALSE(fading);
    }
    // Exact equality over all samples: a request that no step has seen must leave no trace in the
    // filters. Both runs render up to tick 300, so the lengths agree too.
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(CFormant, DryWetZeroLeavesTheInputUntouchedWhileTheVowelsFade)
{
    FormantSlot f;
    f.Set(F::kDryWetId, 0.0f);
    f.Set(F::kGlideId, 200.0f);
    f.Set(F::kVowelLId, VowelValue(3));
    f.Set(F::kVowelRId, VowelValue(4));
    f.Settle();
    // Level 4 is well above full scale, so a clip or a limiter in the dry path would show as well.
    // The first 4800 frames on the left become a square of 120 frames, 400 Hz at 48 kHz.
    Stereo in = Noise(9600, 4.0f);
    for (int i = 0; i < 4800; ++i)
        in.left[i] = i % 120 < 60 ? 4.0f : -4.0f;
    f.Set(F::kVowelLId, VowelValue(0));
    const Stereo out = f.Render(in);
    // Proves that the fade was still running at the end of the compared frames. The input lasts
    // 200 ms, as long as the Glide; a much longer one would outlast the fade and fail here.
    ASSERT_TRUE(f.Left().IsFading());
    for (int i = 0; i < in.Frames(); ++i)
    {
        ASSERT_EQ(out.left[i], in.left[i]) << i;
        ASSERT_EQ(out.right[i], in.right[i]) << i;
    }
}

TEST(CFormant, VowelRFollowsVowelLWhileLinked)
{
    FormantSlot f;
    CParameter& left = f.Param(F::kVowelLId);
    CParameter& right = f.Param(F::kVowelRId);
    CParameter& link = *f.Formant().GetBuddyConnectorMgr()->GetAllButton();
    left.SetValue(0.3f);
    EXPECT_EQ(right.GetValue(), 0.0f);
    link.SetValue(1.0f);
    // Switching the link on copies the left value at once, without waiting for the next move of
    // the left knob.
    EXPECT_EQ(right.GetValue(), 0.3f);
    left.SetValue(0.9f);
    EXPECT_EQ(right.GetValue(), 0.9f);
    // 20 ticks hold several steps, so the linked value has to reach the right filter itself and
    // not just its parameter.
    f.RenderSilence(20 * f.SamplesPerTick());
    EXPECT_EQ(f.Right().GetCurrentVowel(), 4);
    // Moving the right one by hand breaks the link.
    right.SetValue(0.1f);
    EXPECT_EQ(link.GetValue(), 0.0f);
    left.SetValue(0.5f);
    EXPECT_EQ(right.GetValue(), 0.1f);
}

TEST(CFormant, ReselectionAndSuspendSilenceTheFiltersAndStartFromVowelA)
{
    FormantSlot f;
    f.Set(F::kVowelLId, VowelValue(3));
    // The silence rendered below lasts 100 ms, far less than this Glide, so the fade back from A
    // is still under way when it is checked.
    f.Set(F::kGlideId, 500.0f);
    for (int step = 0; step < 2; ++step)
    {
        SCOPED_TRACE(step);
        f.Settle();
        f.Render(Noise(4800, 4.0f));
        if (step == 0)
        {
            f.SetType(CEffectMgr::kTypeNone);
            f.SetType(CEffectMgr::kTypeFormant);
        }
        else
        {
            f.env->suspend();
        }
        // Read before any further tick: the parameter still asks for vowel 3, but the filter is
        // back on A. Once the fade has begun, GetSoundingVowel() reports the vowel it leads to,
        // hence the 3 further down.
        EXPECT_EQ(f.Left().GetSoundingVowel(), 0);
        const Stereo out = f.RenderSilence(4800);
        EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float v) { return v == 0.0f; }));
        // The vowel comes back through a fade from A.
        EXPECT_TRUE(f.Left().IsFading());
        EXPECT_EQ(f.Left().GetSoundingVowel(), 3);
    }
}

TEST(CFormant, DataFilesCarryItsParameters)
{
    FormantSlot f;
    auto& ui = dynamic_cast<vmHeadlessUi&>(f.env->GetUi());
    const std::string path = testing::TempDir() + "/formant-data.vmd";
    // No value is 0 and the two vowels differ, so after the parameters are zeroed below neither a
    // read that does nothing nor swapped vowels can pass.
    const float saved[] = {0.3f, 0.9f, 123.0f, 0.25f, 1.0f};
    const int ids[] = {F::kVowelLId, F::kVowelRId, F::kGlideId, F::kDryWetId, F::kOutputId};
    for (int i = 0; i < 5; ++i)
        f.Set(ids[i], saved[i]);
    ui.SetNextFileChoice(path);
    ASSERT_EQ(f.Formant().OnEvent(0, CEffect::kCommandWrite, nullptr), 1);
    for (int id : ids)
        f.Set(id, 0.0f);
    ui.SetNextFileChoice(path);
    ASSERT_EQ(f.Formant().OnEvent(0, CEffect::kCommandRead, nullptr), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.Param(ids[i]).GetValue(), saved[i]) << ids[i];
}

TEST(CFormant, StaysFiniteUnderExtremeSettingsAndLoudOrBrokenInput)
{
    struct Case
    {
        float rate;
        float glideMs;
        float dryWet;
    };
    const Case cases[] = {{32000.0f, 0.0f, 1.0f}, {192000.0f, 500.0f, 0.5f}, {44100.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        FormantSlot f(c.rate);
        f.Set(F::kGlideId, c.glideMs);
        f.Set(F::kDryWetId, c.dryWet);
        f.Settle();
        // A full-scale square at vowel A's strongest formant, the vowels jumping every tick.
        const int n = f.SamplesPerTick();
        const int ticks = 400;
        Stereo in(ticks * n);
        // Whole frames only, so the pitch is near 796 Hz but not on it: 20 frames at 32 kHz and
        // 120 at 192 kHz give 800 Hz, 27 at 44.1 kHz give about 817 Hz.
        const int halfPeriod = static_cast<int>(c.rate / 796.0f / 2.0f);
        for (int i = 0; i < in.Frames(); ++i)
            in.left[i] = in.right[i] = (i / halfPeriod) % 2 == 0 ? 4.0f : -4.0f;
        const Stereo out = f.RenderTicks(in, 0, ticks,
                                         [&](int tick)
                                         {
                                             // Steps come every 5 ticks, an odd number, so
                                             // successive steps find the left vowel at opposite
                                             // ends. The right one climbs from 0 to 1 in sixths
                                             // and starts over.
                                             f.Set(F::kVowelLId, tick % 2 == 0 ? 0.0f : 1.0f);
                                             f.Set(F::kVowelRId, static_cast<float>(tick % 7) / 6.0f);
                                         });
        ASSERT_TRUE(audiotest::AllFinite(out.left));
        ASSERT_TRUE(audiotest::AllFinite(out.right));
        const double peak = std::max(audiotest::PeakAbs(out.left), audiotest::PeakAbs(out.right));
        // A bound against runaway resonance, 25 times the input's amplitude, not a statement of
        // the expected level.
        EXPECT_LT(peak, 100.0);
    }

    // A NaN from upstream spoils only its own sample: afterwards the output is that of the same noise
    // without it.
    std::vector<float> left[2];
    for (int broken = 0; broken < 2; ++broken)
    {
        FormantSlot f;
        f.Set(F::kVowelLId, VowelValue(4));
        f.Settle();
        // The comparison at the end relies on Noise returning the same samples for the same
        // arguments in both runs.
        Stereo in = Noise(14400, 1.0f);
        if (broken != 0)
            in.left[100] = std::numeric_limits<float>::quiet_NaN();
        left[broken] = f.Render(in).left;
    }
    EXPECT_TRUE(std::isnan(left[1][100]));
    // The one spoilt sample is taken out so that the check below covers all the others.
    left[1][100] = 0.0f;
    EXPECT_TRUE(audiotest::AllFinite(left[1]));
    // Starts at frame 9600 to let the disturbance die away; the frames between 100 and there only
    // have to be finite.
    EXPECT_LT(MaxDifference(left[0], left[1], 9600, 14400), 1e-4);
}
