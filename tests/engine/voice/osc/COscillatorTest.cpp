// The oscillator's engines on their own: frequencies they must survive, the limits they keep, and the
// edges of their shapes.

#include "engine/voice/osc/COscillator.h"
#include "engine/dsp/osc/vmOscShapers.h"
#include "engine/dsp/osc/vmPwmCoeffTable.h"
#include "engine/voice/osc/vmOscTriangle.h"

#include "support/AudioAnalysis.h"
#include "support/EngineTestSupport.h"
#include "support/FactoryBankRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
struct Engine
{
    const char* name;
    int code;
};
const Engine kEngines[] = {{"square", COscillator::kSquare},
                           {"sine", COscillator::kSine},
                           {"saw", COscillator::kSaw},
                           {"phase distortion", COscillator::kPhaseDistortion}};

class Rendering
{
public:
    explicit Rendering(CAEEnv& env)
        : m_oscillator(&env, 0), m_tick(env.GetSampleRateInfo().GetSamplesPerTick())
    {
    }

    COscillator& Osc() { return m_oscillator; }
    std::vector<float> Ticks(int ticks)
    {
        std::vector<float> out;
        std::vector<float> tick(m_tick);
        for (int t = 0; t < ticks; ++t)
        {
            float dc = 0.0f;
            m_oscillator.Render(tick.data(), &dc);
            out.insert(out.end(), tick.begin(), tick.end());
        }
        return out;
    }

private:
    COscillator m_oscillator;
    std::size_t m_tick;
};
} // namespace

TEST(COscillator, FrequenciesAtZeroBelowOrFarAboveStayBoundedAndRecover)
{
    auto env = enginetest::MakeInstance(false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Engine& engine : kEngines)
    {
        Rendering rendering(*env);
        rendering.Osc().RequestWaveform(engine.code);
        for (const float freqHz : {0.0f, -100.0f, -1.0e9f, nan, 1.0e6f, 22050.0f, 1.0e-3f})
        {
            rendering.Osc().SetFrequency(freqHz);
            const std::vector<float> audio = rendering.Ticks(50);
            EXPECT_TRUE(audiotest::AllFinite(audio)) << engine.name << " at " << freqHz;
            EXPECT_LE(audiotest::PeakAbs(audio), 2.0) << engine.name << " at " << freqHz;
        }
        // A standing engine starts again when the frequency returns.
        rendering.Osc().SetFrequency(0.0f);
        rendering.Ticks(10);
        rendering.Osc().SetFrequency(441.0f);
        rendering.Ticks(200);
        const std::vector<float> audio = rendering.Ticks(500);
        EXPECT_NEAR(audiotest::ZeroCrossingFrequency(audio, 44100.0), 441.0, 0.5) << engine.name;
    }
}

// A restart clears only the part of the engines' buffers that the current tick uses; after the tick
// shrinks and grows again, nothing left from the earlier larger tick may reach the new wave.
TEST(COscillator, BandLimitedEnginesStartCleanWhenTheTickGrowsAgain)
{
    const auto renderTicks = [](CAEEnv& env, COscillator& osc, int ticks)
    {
        std::vector<float> out;
        std::vector<float> tick(static_cast<std::size_t>(env.GetSampleRateInfo().GetSamplesPerTick()));
        for (int t = 0; t < ticks; ++t)
        {
            float dc = 0.0f;
            osc.Render(tick.data(), &dc);
            out.insert(out.end(), tick.begin(), tick.end());
        }
        return out;
    };
    for (const int code : {COscillator::kSaw, COscillator::kSquare})
    {
        auto fresh = enginetest::MakeInstance(false);
        testsupport::ApplySampleRate(*fresh, 96000.0f);
        COscillator reference(fresh.get(), 0);
        reference.RequestWaveform(code);
        // High enough that steps land in every part of the tick and in the tail after it.
        reference.SetFrequency(3517.0f);
        const std::vector<float> expected = renderTicks(*fresh, reference, 20);

        // A new frequency in the last ticks before each rate change leaves a slope or an edge pending
        // somewhere in the buffers; where it lands depends on the frequency, so several are tried.
        for (int variant = 0; variant < 8; ++variant)
        {
            auto env = enginetest::MakeInstance(false);
            testsupport::ApplySampleRate(*env, 96000.0f);
            COscillator osc(env.get(), 0);
            osc.RequestWaveform(code);
            const auto changingTicks = [&](int ticks)
            {
                for (int t = 0; t < ticks; ++t)
                {
                    osc.SetFrequency(900.0f + 211.0f * static_cast<float>(variant) +
                                     97.0f * static_cast<float>(t));
                    renderTicks(*env, osc, 1);
                }
            };
            changingTicks(12);
            testsupport::ApplySampleRate(*env, 48000.0f);
            changingTicks(12);
            testsupport::ApplySampleRate(*env, 96000.0f);
            osc.SetFrequency(3517.0f);
            EXPECT_EQ(renderTicks(*env, osc, 20), expected) << "waveform " << code << ", variant " << variant;
        }
    }
}

// Low saws leave whole ticks between their steps, and at a small tick a step's taps reach more than one tick
// ahead: such ticks skip the step buffer and the slope schedule, and must give the samples of the engine
// that always read both, bit for bit (the hashes are of its samples). New frequencies now and then send
// slopes through the schedule too.
TEST(COscillator, SawBetweenStepsSoundsAsWhenEveryTickReadItsBuffers)
{
    struct Case
    {
        float rateHz;
        float freqHz;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {22050.0f, 31.0f, 0x68bce0f727a55837ull},
        {22050.0f, 290.0f, 0x74d09cf16ba810e7ull},
        {44100.0f, 97.0f, 0x1aa355dc767b54a5ull},
        {96000.0f, 55.0f, 0x8265cfbe18e39fbaull},
    };
    for (const Case& c : cases)
    {
        auto env = enginetest::MakeInstance(false);
        testsupport::ApplySampleRate(*env, c.rateHz);
        Rendering rendering(*env);
        rendering.Osc().RequestWaveform(COscillator::kSaw);
        std::vector<float> audio;
        for (int part = 0; part < 6; ++part)
        {
            rendering.Osc().SetFrequency(c.freqHz * (1.0f + 0.07f * static_cast<float>(part % 3)));
            const std::vector<float> ticks = rendering.Ticks(70);
            audio.insert(audio.end(), ticks.begin(), ticks.end());
        }
        EXPECT_EQ(testsupport::HashSamples(audio), c.hash) << c.rateHz << " Hz, " << c.freqHz << " Hz";
    }
}

TEST(COscillator, SquareFmKeepsBothHalvesAtLeastOneSample)
{
    auto env = enginetest::MakeInstance(false);
    Rendering rendering(*env);
    rendering.Osc().RequestWaveform(COscillator::kSquare);
    const int tick = env->GetSampleRateInfo().GetSamplesPerTick();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float source : {-1.0f, -50.0f, 1.0f, 50.0f, nan})
    {
        std::vector<float> block(static_cast<std::size_t>(tick), source);
        rendering.Osc().SetFmSource(block.data());
        rendering.Osc().SetMode(vmOscModulationHub::kModeFm);
        rendering.Osc().SetFmDepth(1.0f);
        for (const float freqHz : {440.0f, 15000.0f, 22050.0f})
        {
            rendering.Osc().SetFrequency(freqHz);
            for (int t = 0; t < 20; ++t)
            {
                const std::vector<float> audio = rendering.Ticks(1);
                EXPECT_GE(rendering.Osc().GetSquareEngine().GetHighHalf(), 1.0f) << source << " " << freqHz;
                EXPECT_GE(rendering.Osc().GetSquareEngine().GetLowHalf(), 1.0f) << source << " " << freqHz;
                EXPECT_LE(audiotest::PeakAbs(audio), 2.0);
            }
        }
    }
}

TEST(COscillator, SquareEdgesFollowTheSpecifiedShape)
{
    auto env = enginetest::MakeInstance(false);
    Rendering rendering(*env);
    rendering.Osc().RequestWaveform(COscillator::kSquare);
    rendering.Osc().SetFrequency(441.0f);
    // After a restart the first tick begins just after the rising edge.
    rendering.Osc().Restart();
    EXPECT_GT(rendering.Ticks(1)[2], 0.8f);
    // Pulse width 1: the low half is held at one sample, never zero.
    rendering.Osc().SetPulseWidth(1.0f);
    rendering.Ticks(5);
    EXPECT_EQ(rendering.Osc().GetSquareEngine().GetLowHalf(), 1.0f);
    // At half the rate the two edges of a period coincide and cancel: the output stands.
    rendering.Osc().SetPulseWidth(0.0f);
    rendering.Osc().SetFrequency(22050.0f);
    rendering.Osc().Restart();
    const std::vector<float> standing = rendering.Ticks(20);
    EXPECT_LT(audiotest::PeakAbs(audiotest::Slice(standing, 100, standing.size())) - 1.0, 0.05);
    // Hard sync at full amount on a 2000 Hz square runs the slave at the 11000 Hz cap.
    rendering.Osc().SetFrequency(2000.0f);
    rendering.Osc().SetMode(vmOscModulationHub::kModeSync);
    rendering.Osc().SetSyncAmount(1.0f);
    rendering.Ticks(10);
    EXPECT_EQ(rendering.Osc().GetSquareEngine().GetSlaveFrequency(), 11000.0f);
}

TEST(COscillator, SineSyncSlaveFollowsTheAmountUpTo32Times)
{
    auto env = enginetest::MakeInstance(false);
    Rendering rendering(*env);
    rendering.Osc().RequestWaveform(COscillator::kSine);
    rendering.Osc().SetFrequency(440.0f);
    rendering.Osc().SetSyncAmount(1.0f);
    rendering.Ticks(2);
    EXPECT_FLOAT_EQ(rendering.Osc().GetSineEngine().GetSlaveFrequency(), 32.0f * 440.0f);
    // Next to no sync the slave runs with the master (3 % faster): nearly the plain sine.
    rendering.Osc().SetSyncAmount(0.001f);
    rendering.Ticks(200);
    const audiotest::SpectrumReport report =
        audiotest::AnalyseSpectrum(rendering.Ticks(400), 16384, 44100.0, 440.0);
    EXPECT_LT(report.harmonicDistortionDb, -35.0);
}

TEST(COscillator, PhaseDistortionShapesFromSquareToSine)
{
    auto env = enginetest::MakeInstance(false);
    Rendering rendering(*env);
    rendering.Osc().RequestWaveform(COscillator::kPhaseDistortion);
    rendering.Osc().SetFrequency(441.0f);
    rendering.Osc().SetShape(0.5f);
    rendering.Ticks(10);
    EXPECT_LT(audiotest::AnalyseSpectrum(rendering.Ticks(400), 16384, 44100.0, 441.0).harmonicDistortionDb,
              -60.0);
    // Shape 0 holds near +1 and -1 for almost the whole period.
    rendering.Osc().SetShape(0.0f);
    rendering.Ticks(10);
    const std::vector<float> square = rendering.Ticks(100);
    const auto held =
        std::count_if(square.begin(), square.end(), [](float v) { return std::fabs(v) > 0.99f; });
    EXPECT_GT(static_cast<double>(held) / static_cast<double>(square.size()), 0.95);
}

TEST(vmOscTriangle, KeepsItsPeriodAtEveryDutyAndStopsAtHalfTheRate)
{
    auto env = enginetest::MakeInstance(false);
    vmOscTriangle triangle(env->GetSampleRateInfo(), *env->GetPwmCoeffTable());
    std::vector<float> out(44100);
    for (const float duty : {0.5f, 0.1f, 0.9f, 1.0f})
    {
        triangle.SetFrequency(1000.0f, duty);
        triangle.Render(out.data(), static_cast<int>(out.size()));
        EXPECT_NEAR(audiotest::ZeroCrossingFrequency(out, 44100.0), 1000.0, 0.05) << duty;
    }
    triangle.SetFrequency(30000.0f, 0.5f);
    EXPECT_EQ(triangle.GetFrequency(), 22050.0f);
}

TEST(vmOscShapers, FollowTheCosinesTheyStandFor)
{
    const double pi = std::acos(-1.0);
    for (int i = 0; i <= 1000; ++i)
    {
        const double x = i / 1000.0;
        EXPECT_NEAR(Tri2SineApprox(static_cast<float>(x)), -std::cos(pi * x), 2e-3) << x;
        EXPECT_NEAR(RaisedCosineApprox(static_cast<float>(x)), (1.0 + std::cos(2.0 * pi * x)) / 2.0, 2e-2)
            << x;
    }
}
