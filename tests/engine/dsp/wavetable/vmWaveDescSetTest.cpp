/*
 * Checks a set of band-limited copies of one wave cycle, from the choice of levels for a frequency
 * to the samples they hold. SetWave() takes up to 1024 points and a phase offset and fills every
 * level; Find() then picks two levels and a blend factor, which Read() uses to fetch a value. The
 * tests compare the levels with values computed directly from the harmonics, so an error in
 * filtering, scaling or phase shows up as a sample difference. The last test covers refused and
 * non-finite input, the display curve and reads outside the table.
 */
#include "engine/dsp/wavetable/vmWaveDescSet.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/events/vmEventListener.h"
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Point n is left out because it equals point 0, so the cycle repeats without a doubled sample.
std::vector<float> Sine(int n, int harmonic = 1)
{
    std::vector<float> points(n);
    for (int i = 0; i < n; ++i)
        points[i] = static_cast<float>(std::sin(2.0 * kPi * harmonic * i / n));
    return points;
}

// Counts wave changes only; other events are answered with 1 as well but leave the count alone.
class WaveEvents : public vmEventListener
{
public:
    int OnEvent(int event, int, void*) override
    {
        if (event == kEventWaveChanged)
            ++changes;
        return 1;
    }
    int changes = 0;
};
} // namespace

TEST(vmWaveDescSet, BandLimitsAt44100AndTheBlendLookup)
{
    auto env = enginetest::MakeInstance(false);
    vmWaveDescSet set(env.get());
    // 0.7 x 22050 Hz / points per level, truncated.
    const int bandLimits[vmWaveDescSet::kLevelCount] = {15,  20,  30,  40,   60,   80,   120,  160,  241, 321,
                                                        482, 643, 964, 1286, 1929, 2572, 3858, 5145, 7717};
    // The limits depend on the 44100 Hz rate. For the last level, 0.7 * 22050 / 2 = 7717.5,
    // truncated to 7717.
    for (int i = 0; i < vmWaveDescSet::kLevelCount; ++i)
        EXPECT_EQ(set.GetLevel(i).m_bandLimit, bandLimits[i]) << i;

    struct Case
    {
        float freqHz;
        int upper;
        int lower;
        float factor;
    };
    const int b17 = set.GetLevel(17).m_bandLimit;
    const int b18 = set.GetLevel(18).m_bandLimit;
    // The factor is the weight of the upper level: 0 reads the lower one alone, 1 the upper one.
    // Halfway between 5145 and 7717 is 6431, giving (6431 - 5145) / 2572 = 0.5. Frequencies of
    // zero, below zero or NaN use level 0 for both, and from the last limit upwards both are level
    // 18.
    const Case cases[] = {
        {0.0f, 0, 0, 0.0f},
        {NAN, 0, 0, 0.0f},
        {-5.0f, 0, 0, 0.0f},
        // At a band limit the read is that level alone.
        {static_cast<float>(b17), 18, 17, 0.0f},
        {0.5f * (b17 + b18), 18, 17, static_cast<float>((b17 + b18) / 2 - b17) / (b18 - b17)},
        {7717.0f, 18, 18, 1.0f},
        {20000.0f, 18, 18, 1.0f},
    };
    for (const Case& c : cases)
    {
        vmWaveTableBlend blend;
        set.Find(blend, c.freqHz);
        // The blend points into the set instead of holding copies, so it is valid only while the
        // set lives.
        EXPECT_EQ(blend.pUpper, &set.GetLevel(c.upper)) << c.freqHz;
        EXPECT_EQ(blend.pLower, &set.GetLevel(c.lower)) << c.freqHz;
        EXPECT_NEAR(blend.factor, c.factor, 1e-6) << c.freqHz;
    }
}

TEST(vmWaveDescSet, ConstantWaveGivesConstantLevelsAndTheirDcOffset)
{
    auto env = enginetest::MakeInstance(false);
    vmWaveDescSet set(env.get());
    WaveEvents events;
    set.AddListener(&events, -1);
    const std::vector<float> constant(1024, 0.25f);
    ASSERT_TRUE(set.SetWave(constant.data(), 1024, 0.0f));
    // One SetWave() sends one event, however many levels it rebuilds.
    EXPECT_EQ(events.changes, 1);
    for (int level = 0; level < vmWaveDescSet::kLevelCount; ++level)
    {
        const vmWaveTable& table = set.GetLevel(level);
        for (int i = -1; i <= vmWaveDescSet::kLevelSize + 1; i += 97)
            ASSERT_NEAR(table.GetData()[i], 0.25f, 1e-6) << level << " " << i;
        // The offset is the negated mean, so adding it to a sample centres the wave on zero.
        EXPECT_NEAR(table.GetDcOffset(), -0.25f, 1e-6);
    }
    // `events` is declared after `set` and so destroyed before it; the set must not keep a pointer
    // to it.
    set.RemoveListener(&events);
}

TEST(vmWaveDescSet, LevelsKeepExactlyTheHarmonicsUpToTheirLimitAndFollowThePhaseOffset)
{
    auto env = enginetest::MakeInstance(false);
    vmWaveDescSet set(env.get());
    // A mean and harmonics from the fundamental to the base table's Nyquist (a cosine there).
    struct Partial
    {
        int harmonic;
        double amplitude;
        double phase;
    };
    // Harmonic 0 with phase pi / 2 is the constant 0.1, the mean that the offset check at the end
    // relies on. Harmonic 512 has just two points per cycle in a table of 1024; a sine of phase 0
    // would be zero at each of them, so it needs the cosine phase.
    const Partial partials[] = {{0, 0.1, kPi / 2}, {1, 0.5, 0.3},       {2, 0.3, -1.0},  {3, 0.2, 2.0},
                                {5, 0.1, 0.0},     {12, 0.05, 1.0},     {40, 0.05, 0.5}, {200, 0.02, -0.4},
                                {450, 0.02, 1.2},  {512, 0.01, kPi / 2}};
    // The top harmonic is included, and the mean passes at any level because its harmonic is 0.
    // For a level with two points, top is 1 and only the mean and the fundamental remain.
    auto cycle = [&partials](double t, int topHarmonic)
    {
        double value = 0.0;
        for (const Partial& p : partials)
            if (p.harmonic <= topHarmonic)
                value += p.amplitude * std::sin(2.0 * kPi * p.harmonic * t + p.phase);
        return value;
    };
    std::vector<float> points(1024);
    for (int n = 0; n < 1024; ++n)
        points[n] = static_cast<float>(cycle(n / 1024.0, 512));
    ASSERT_TRUE(set.SetWave(points.data(), 1024, 0.25f));
    for (int level = 0; level < vmWaveDescSet::kLevelCount; ++level)
    {
        // Each level holds half as many harmonics as its points per level; a quarter-period phase offset
        // delays the wave: level[j] = cycle(j / 4096 - 0.25).
        const int top = vmWaveDescSet::kHarmonics[level] / 2;
        double maxError = 0.0;
        // The range takes in the guard points, one before the table and two from kLevelSize on.
        // They must continue the cycle, so that index -1 equals the last point of the table.
        for (int j = -1; j <= vmWaveDescSet::kLevelSize + 1; ++j)
        {
            // At j = 1024 the argument is 0.25 - 0.25 = 0, so the first input point appears a
            // quarter of the way into the level.
            const double expected = cycle(j / 4096.0 - 0.25, top);
            maxError = std::max(maxError, std::fabs(set.GetLevel(level).GetData()[j] - expected));
        }
        EXPECT_LT(maxError, 1e-5) << "level " << level << " up to harmonic " << top;
        EXPECT_NEAR(set.GetLevel(level).GetDcOffset(), -0.1, 1e-6) << level;
    }
}

TEST(vmWaveDescSet, RefusesOversizedWavesAndServesTheDisplay)
{
    auto env = enginetest::MakeInstance(true);
    vmWaveDescSet set(env.get());
    std::vector<float> ramp(1024);
    for (int i = 0; i < 1024; ++i)
        ramp[i] = static_cast<float>(i);
    ASSERT_TRUE(set.SetWave(ramp.data(), 1024, 0.0f));

    const std::vector<float> tooLong(1025, 1.0f);
    EXPECT_FALSE(set.SetWave(tooLong.data(), 1025, 0.0f));
    EXPECT_NE(enginetest::CurrentLog(*env).find("1025 points refused"), std::string::npos);

    // The display starts a quarter of the way in and wraps.
    std::vector<float> curve(1024);
    set.GetCurve(curve.data(), 1024);
    // Besides the quarter offset, this shows that the refused wave left the ramp in place, as that
    // wave held nothing but 1.0.
    EXPECT_EQ(curve[0], 256.0f);
    EXPECT_EQ(curve[767], 1023.0f);
    EXPECT_EQ(curve[768], 0.0f);
    std::vector<float> coarse(4);
    set.GetCurve(coarse.data(), 4);
    // Four points step through the 1024 by 256: 256, 512, 768, then 1024, which wraps to 0.
    EXPECT_EQ(coarse, (std::vector<float>{256.0f, 512.0f, 768.0f, 0.0f}));

    // Points that are no numbers become silence, not NaN in every level.
    std::vector<float> broken = Sine(1024);
    broken[10] = NAN;
    broken[11] = INFINITY;
    // Bad values do not make SetWave() fail as an excess length does; the wave is taken with those
    // points replaced.
    ASSERT_TRUE(set.SetWave(broken.data(), 1024, 0.0f));
    for (int level = 0; level < vmWaveDescSet::kLevelCount; ++level)
        for (int i = 0; i < vmWaveDescSet::kLevelSize; ++i)
            ASSERT_TRUE(std::isfinite(set.GetLevel(level).GetData()[i]));

    // Reads outside the table stay inside it.
    vmWaveTableBlend blend;
    set.Find(blend, 100.0f);
    // 4096 is the first index past the last point. NaN fails every comparison, so a plain range
    // check could let it through to the conversion to an integer.
    for (float index : {-3.0f, NAN, 4096.0f, 1e9f})
        EXPECT_TRUE(std::isfinite(vmWaveDescSet::Read(blend, index)));
    // A blend that Find() has not filled must read as silence.
    EXPECT_EQ(vmWaveDescSet::Read(vmWaveTableBlend{}, 10.0f), 0.0f);
}
