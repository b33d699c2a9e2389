// The LFO module, run block by block as the plug-in runs it (synchronizer at the block start, then per tick
// its triggers and the scheduler): rates and periods, waves, tempo sync and restart, Step Rate plateaus,
// Step Sync, Glide, the second output, old programs' waves, going out of use, the matrix units and the
// custom waves.

#include "engine/modulation/lfo/CLfo.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CModulationSourceList.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/CModulationSourceStateMgr.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/CModulationUnitList.h"
#include "engine/modulation/lfo/vmLfoShapes.h"
#include "engine/modulation/wavelab/CWaveLab.h"

#include "support/EngineTestSupport.h"
#include "tests/engine/modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs an LFO tick by tick, collects its output and measures periods, held values and jumps
// against numbers worked out from rate, tempo and sample rate. Run is the clock: it prepares a
// block every ten ticks, then dispatches synchronizer events and advances the scheduler for each
// tick. RunSteps thins that output to one settled value per LFO step, and PeriodSamples turns it
// into a period. Most tests set parameters, let a few steps pass so the change arrives, and then
// measure. A derived fixture adds drawn custom waves, which have to outlive the LFO that listens
// to them.
constexpr int kTick = 44; // samples per tick at 44.1 kHz
// The LFO computes a new value every 5 ticks, that is 220 samples, and ramps towards it in
// between. One second is therefore 44100 / 220 = 200.45 steps, the number behind most step counts
// below.
constexpr int kTicksPerStep = 5;

class CLfoTest : public testing::Test
{
protected:
    // The LFO is made in the body because it needs m_pEnv, which its member initializer has set up
    // by then.
    CLfoTest() { m_pLfo = new CLfo(m_pEnv.get(), 11, CLfo::kLayoutFirst, "1", 20.0f, true, false); }

    void Set(int id, float value) { m_pLfo->SetParameterValue(id, value); }
    // Blocks of 440 frames; the LFO's output after every tick.
    std::vector<float> Run(int ticks)
    {
        std::vector<float> outputs;
        for (int i = 0; i < ticks; ++i)
        {
            // The position in the block is kept between calls, so running 5 ticks twice prepares
            // one block, just as running 10 at once does.
            if (m_tickInBlock == 0)
            {
                // The program lock is held while the block is prepared and released before the
                // ticks run.
                wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
                m_pEnv->PrepareBlock(kTicksPerBlock * kTick);
            }
            // Events go first, so a restart due in this tick is in place before the scheduler
            // moves the LFO on.
            m_pEnv->GetSync()->DispatchEvents(kTick);
            m_pEnv->GetScheduler()->Advance(kTick);
            m_tickInBlock = (m_tickInBlock + 1) % kTicksPerBlock;
            outputs.push_back(m_pLfo->GetValue());
        }
        return outputs;
    }
    // Samples between the upward crossings of the middle, averaged over the whole run.
    static double PeriodSamples(const std::vector<float>& outputs, float middle = 0.5f)
    {
        std::vector<size_t> crossings;
        for (size_t i = 1; i < outputs.size(); ++i)
        {
            // Below, then at or above: a value that rests on the middle counts once.
            if (outputs[i - 1] < middle && outputs[i] >= middle)
                crossings.push_back(i);
        }
        // One crossing gives no distance; the 0 returned then fails every comparison with a real
        // period.
        if (crossings.size() < 2)
            return 0.0;
        // Only the first and last crossing matter, so the tick grid's rounding is spread over all
        // periods. Crossings at ticks 100, 1102 and 2105 give 2005 * 44 / 2 = 44110 samples.
        return static_cast<double>(crossings.back() - crossings.front()) * kTick /
               static_cast<double>(crossings.size() - 1);
    }
    // The output at every LFO step, once the ramp towards it has ended.
    std::vector<float> RunSteps(int steps)
    {
        const std::vector<float> ticks = Run(steps * kTicksPerStep);
        std::vector<float> values;
        // Takes ticks 4, 9, 14 and so on, the last of each step. This holds as long as the ticks
        // run before are a multiple of 5; otherwise the picks fall inside a ramp.
        for (size_t i = kTicksPerStep - 1; i < ticks.size(); i += kTicksPerStep)
            values.push_back(ticks[i]);
        return values;
    }

    static constexpr int kTicksPerBlock = 10;
    std::unique_ptr<testsupport::CTestEnv> m_pEnv = testsupport::MakeEnv();
    CLfo* m_pLfo = nullptr; // owned by the container manager
    int m_tickInBlock = 0;
};

TEST_F(CLfoTest, RateSetsThePeriodForEveryWave)
{
    struct Case
    {
        int wave;
        float rateHz;
    };
    const Case cases[] = {{CLfo::kWaveTriangle, 1.0f}, {CLfo::kWaveSine, 1.0f}, {CLfo::kWaveSquare, 1.0f},
                          {CLfo::kWaveSine, 0.5f},     {CLfo::kWaveSine, 7.3f}, {CLfo::kWaveArch, 3.0f}};
    for (const Case& c : cases)
    {
        Set(CLfo::kWaveId, static_cast<float>(c.wave));
        Set(CLfo::kRateId, c.rateHz);
        Run(static_cast<int>(1.0f / c.rateHz * 1000.0f)); // past the change of wave
        // Six periods, as a tick is close to a millisecond: 6000 ticks at 1 Hz, 821 at 7.3 Hz. The
        // tolerance of half a percent is about one LFO step at 1 Hz.
        const int ticks = static_cast<int>(6.0f / c.rateHz * 1000.0f);
        const double period = PeriodSamples(Run(ticks));
        EXPECT_NEAR(period, 44100.0 / c.rateHz, 44100.0 / c.rateHz * 0.005) << c.wave << " " << c.rateHz;
    }
}

TEST_F(CLfoTest, WavesHaveTheirShapes)
{
    Set(CLfo::kRateId, 1.0f);
    // Sine: the values of a period follow (1 - cos) / 2 around its lowest point.
    Set(CLfo::kWaveId, CLfo::kWaveSine);
    const std::vector<float> sine = RunSteps(600);
    // The 200 steps searched span about one period, so the lowest point is in there. It is at most
    // 399, and the furthest value compared, 190 steps on, stays within the 600 recorded.
    const auto low = std::min_element(sine.begin() + 200, sine.begin() + 400) - sine.begin();
    const double stepsPerPeriod = 44100.0 / 220.0;
    for (int k = 0; k < 200; k += 10)
    {
        const double expected = (1.0 - std::cos(2.0 * M_PI * k / stepsPerPeriod)) * 0.5;
        EXPECT_NEAR(sine[static_cast<size_t>(low + k)], expected, 0.02) << k;
    }
    // Square: only the two levels after the ramps.
    Set(CLfo::kWaveId, CLfo::kWaveSquare);
    // These steps carry the ramp away from the sine's last value, which would show up as a level
    // between 0 and 1.
    RunSteps(10);
    for (float v : RunSteps(400))
        EXPECT_TRUE(v == 0.0f || v == 1.0f) << v;
    // Random: one held value per period.
    Set(CLfo::kWaveId, CLfo::kWaveRandom);
    RunSteps(10);
    const std::vector<float> random = RunSteps(1000);
    int changes = 0;
    for (size_t i = 1; i < random.size(); ++i)
        changes += random[i] != random[i - 1] ? 1 : 0;
    // 1000 steps are 4.99 periods, so five changes are expected, one more or less depending on
    // where the run starts.
    EXPECT_GE(changes, 4);
    EXPECT_LE(changes, 6);
}

TEST(CLfoWaves, RisingAndFallingForceThePulseWidth)
{
    struct Case
    {
        float wave;
        int code;
        float pwmOverride;
    };
    // Rising and Falling are the triangle with the pulse width forced to 1 and 0; -1 means nothing
    // is forced. This form of MapWave knows no custom waves, so 102 ends at the triangle just like
    // the meaningless 57.
    const Case cases[] = {
        {0, CLfoOscillator::kCodeTriangle, -1.0f}, {1, CLfoOscillator::kCodeTriangle, 1.0f},
        {2, CLfoOscillator::kCodeTriangle, 0.0f},  {3, CLfoOscillator::kCodeSine, -1.0f},
        {4, CLfoOscillator::kCodeArch, -1.0f},     {5, CLfoOscillator::kCodeSquare, -1.0f},
        {6, CLfoOscillator::kCodeRandom, -1.0f},   {102, CLfoOscillator::kCodeTriangle, -1.0f},
        {57, CLfoOscillator::kCodeTriangle, -1.0f}};
    for (const Case& c : cases)
    {
        // Starts at a value no case expects, so a call that leaves it unwritten fails.
        float pwmOverride = 0.5f;
        EXPECT_EQ(CLfo::MapWave(c.wave, pwmOverride), c.code) << c.wave;
        EXPECT_EQ(pwmOverride, c.pwmOverride) << c.wave;
    }
}

TEST_F(CLfoTest, RisingRisesAlmostThroughTheWholePeriod)
{
    // Without a PWM control (as the effects' LFOs have) the list offers Rising.
    static const CLayoutRow layout[] = {
        {CLfo::kWaveId, 0, 0, 6, 0.0f}, {CLfo::kRateId, 0, 10, 5, 1.0f}, LAYOUT_END_LISTED};
    auto* pLfo = new CLfo(m_pEnv.get(), -1, layout, "private", 20.0f, true, false);
    pLfo->SetParameterValue(CLfo::kWaveId, CLfo::kWaveRising);
    pLfo->SetParameterValue(CLfo::kPwmId, 0.2f); // ignored
    pLfo->SetParameterValue(CLfo::kRateId, 1.0f);
    int rising = 0;
    float previous = pLfo->GetValue();
    const int ticks = 4000;
    for (int i = 0; i < ticks; ++i)
    {
        // The scheduler alone is enough here, since nothing is synced to the tempo.
        m_pEnv->GetScheduler()->Advance(kTick);
        rising += pLfo->GetValue() > previous ? 1 : 0;
        previous = pLfo->GetValue();
    }
    // 4000 ticks hold about four periods, and each falls back within a step or so of 5 ticks. The
    // 3 percent left over, 120 ticks, cover that with room to spare.
    EXPECT_GT(rising, ticks * 97 / 100);
    delete pLfo;
}

TEST(CLfoPrivate, AnEffectsLfoIsStoredAndAutomatedButNoSource)
{
    // An effect's LFO reaches the host like the instrument's (as far as its layout lists its parameters)
    // and travels in programs, but it is no modulation source: it runs whether or not a unit reads it.
    auto pEnv = testsupport::MakeEnv();
    CParamContainerMgr& mgr = *pEnv->GetParamContainerMgr();
    CModulationSourceStateMgr& states = *pEnv->GetModulationSourceStateMgr();
    struct Case
    {
        bool effect;
        int automatableAdded;
        int sourcesAdded;
    };
    // Both kinds add four automatable parameters; the instrument's LFO alone adds a source.
    const Case cases[] = {{false, 4, 1}, {true, 4, 0}};
    int containerId = 11;
    for (const Case& c : cases)
    {
        // Counts are taken before the LFO is made and compared as differences, because the
        // environment and the LFO of the first round contribute to the totals.
        const int automatable = mgr.GetAutomatableCount();
        const int stored = mgr.GetStorageCount(PAR_STORE_PROGRAM);
        const int sources = states.GetSourceCount();
        const CLfoSetup setup = c.effect ? CLfoSetup::ForEffect(10.0f) : CLfoSetup{};
        auto* pLfo = new CLfo(pEnv.get(), containerId++, CLfo::kLayoutOther, "LFO", setup);
        EXPECT_EQ(mgr.GetAutomatableCount() - automatable, c.automatableAdded) << c.effect;
        EXPECT_EQ(mgr.GetStorageCount(PAR_STORE_PROGRAM) - stored, 8) << c.effect;
        EXPECT_EQ(states.GetSourceCount() - sources, c.sourcesAdded) << c.effect;
        // The Step Rate reaches twice the highest Rate, so the effect's limit of 10 Hz gives 20.
        EXPECT_EQ(pLfo->FindParameter(CLfo::kStepRateId)->GetMaximum(), 2.0f * setup.maxRateHz);

        // No unit reads any LFO here: the pass stops the instrument's, the effect's keeps moving.
        pLfo->SetParameterValue(CLfo::kRateId, 5.0f);
        states.UpdateSourcesInUse();
        // Read after the pass, so any movement seen from here on comes from the LFO still running.
        const float before = pLfo->GetValue();
        // 50 ticks are 2200 samples, a quarter of the 8820-sample period at 5 Hz, enough for a
        // running LFO to show a different value.
        for (int i = 0; i < 50; ++i)
            pEnv->GetScheduler()->Advance(kTick);
        EXPECT_EQ(pLfo->IsActive(), c.effect);
        EXPECT_EQ(pLfo->GetValue() != before, c.effect);
    }
}

TEST_F(CLfoTest, OldProgramsWavesMoveToTheirNewValues)
{
    CParameter* pWave = m_pLfo->FindParameter(CLfo::kWaveId);
    struct Case
    {
        float stored;
        int version;
        float read;
    };
    // Up to version 200 the numbers are shifted: 1 and 4 go up by 2, while 5 and 9 become the
    // custom waves 100 and 104. From 201 on a 5 stays a 5, and 25, which names no old wave, passes
    // unchanged.
    const Case cases[] = {{0, 200, 0},   {1, 200, 3}, {4, 200, 6}, {5, 200, 100},
                          {9, 200, 104}, {5, 201, 5}, {1, 100, 3}, {25, 200, 25}};
    for (const Case& c : cases)
        EXPECT_EQ(m_pLfo->ConvertProgramValue(c.stored, pWave, c.version), c.read)
            << c.stored << " " << c.version;
    // The conversion belongs to the Wave parameter; another parameter's 5 from the same version
    // stays as it is.
    EXPECT_EQ(m_pLfo->ConvertProgramValue(5.0f, m_pLfo->FindParameter(CLfo::kPwmId), 200), 5.0f);
    // Without custom waves (as the chorus's LFO) a custom wave is no choice: the default plays.
    pWave->SetValue(100.0f);
    EXPECT_TRUE(pWave->HasRangeError());
    EXPECT_EQ(pWave->GetValue(), static_cast<float>(CLfo::kWaveTriangle));
}

TEST(CLfoConversionLog, AConvertedWaveIsLogged)
{
    auto pEnv = testsupport::MakeEnv(true);
    auto* pLfo = new CLfo(pEnv.get(), 11, CLfo::kLayoutFirst, "1", 20.0f, true, false);
    pLfo->ConvertProgramValue(5.0f, pLfo->FindParameter(CLfo::kWaveId), 200);
    // The text searched for stops at "min=", so the numbers logged behind it are left open.
    EXPECT_NE(enginetest::CurrentLog(*pEnv).find("CLfo::ConvertProgramValue(Wave, version <= 200, min="),
              std::string::npos);
}

TEST_F(CLfoTest, TempoSyncRunsAtTheBeatRateAndRestartsOnTheBeat)
{
    m_pEnv->GetSync()->SetTempo(120.0);
    Set(CLfo::kWaveId, CLfo::kWaveSine);
    Set(CLfo::kRateId, 5.0f);
    Set(CLfo::kSyncId, 4.0f); // 1/4
    Run(1);                   // the rate comes with the next block
    // At 120 bpm there are two quarter notes a second, hence 2 Hz.
    EXPECT_FLOAT_EQ(m_pLfo->GetSyncRate(), 2.0f);
    // The synced rate also replaces the 5 Hz set by hand in the parameter.
    EXPECT_FLOAT_EQ(m_pLfo->FindParameter(CLfo::kRateId)->GetValue(), 2.0f);
    const std::vector<float> outputs = Run(10000);
    EXPECT_NEAR(PeriodSamples(outputs), 22050.0, 22050.0 * 0.005);
    // Every beat restarts the wave at its Phase (the middle, rising): the output there is the same each
    // beat, locked to the song position.
    std::vector<float> atBeats;
    // Beat 1 falls at tick 22050 / 44 = 501 and is read at 513. The 12 ticks are more than two LFO
    // steps, so the restart has taken effect and its ramp is over. 10000 ticks give 19 such beats.
    for (size_t beat = 1; beat * 22050 / kTick + 12 < outputs.size(); ++beat)
        atBeats.push_back(outputs[beat * 22050 / kTick + 12]);
    ASSERT_GE(atBeats.size(), 10u);
    // A beat can fall anywhere within an LFO step, so the values agree closely but not exactly.
    for (float v : atBeats)
        EXPECT_NEAR(v, atBeats.front(), 0.03f);

    // " --- " gives the tempo no say: the Rate runs the LFO again.
    Set(CLfo::kSyncId, 0.0f);
    Set(CLfo::kRateId, 1.0f);
    // Two blocks, as sync changes are taken over at the start of a block.
    Run(20);
    EXPECT_FALSE(m_pLfo->IsSynced());
    EXPECT_NEAR(PeriodSamples(Run(6000)), 44100.0, 44100.0 * 0.005);
}

TEST_F(CLfoTest, ASyncRateAboveTheRateRangeIsShownClampedAndPlayedAsIs)
{
    // Uses its own environment, made with the argument that the tests reading the log pass.
    auto pEnv = testsupport::MakeEnv(true);
    auto* pLfo = new CLfo(pEnv.get(), 11, CLfo::kLayoutFirst, "1", 20.0f, true, false);
    pEnv->GetSync()->SetTempo(300.0);
    pLfo->SetParameterValue(CLfo::kSyncId, 1.0f); // 1/32 at 300 bpm: 40 Hz
    // Called directly in place of a whole block, so the sync rate can be checked before the LFO
    // has moved.
    pEnv->GetSync()->UpdateSyncRates();
    EXPECT_FLOAT_EQ(pLfo->GetSyncRate(), 40.0f);
    CParameter* pRate = pLfo->FindParameter(CLfo::kRateId);
    // The parameter stops at its maximum of 20 while the LFO keeps the true 40; the clamping must
    // not be reported as a range error either.
    EXPECT_EQ(pRate->GetValue(), 20.0f);
    EXPECT_FALSE(pRate->HasRangeError());
    EXPECT_EQ(enginetest::CurrentLog(*pEnv).find("Range Error"), std::string::npos);
    // One step hands the rate to the oscillator, which has to get the unclamped value.
    pLfo->GetOutputChannel()->Step();
    EXPECT_FLOAT_EQ(pLfo->GetOutputChannel()->GetOscillator().GetFrequency(), 40.0f);
}

TEST_F(CLfoTest, StepRateHoldsEachValueForItsSteps)
{
    Set(CLfo::kRateId, 0.3f);
    Set(CLfo::kStepRateId, 10.0f);
    const std::vector<float> values = RunSteps(300);
    // 200.45 steps a second divided by 10 changes a second gives 20 steps to wait.
    EXPECT_EQ(m_pLfo->GetOutputChannel()->GetStepCount(), 20);
    std::vector<int> plateaus;
    int length = 1;
    for (size_t i = 1; i < values.size(); ++i)
    {
        if (values[i] == values[i - 1])
        {
            ++length;
            continue;
        }
        // A run is stored when the next value arrives, so the unfinished last one is left out.
        plateaus.push_back(length);
        length = 1;
    }
    ASSERT_GE(plateaus.size(), 10u);
    // 20 waiting steps plus the one that takes the new value make 21. The first run is skipped
    // because it may have begun under the earlier setting.
    for (size_t i = 1; i < plateaus.size(); ++i)
        EXPECT_EQ(plateaus[i], 21) << i;
}

TEST_F(CLfoTest, StepRateZeroPassesEveryStepAndATinyOneHoldsWithoutOverflow)
{
    struct Case
    {
        float stepRateHz;
        int stepCount;
    };
    // 0 must not be divided by and means no waiting. 1e-30 would give about 2e32 steps, beyond any
    // int, and is capped. At 40 Hz 200.45 / 40 gives 5.
    const Case cases[] = {{0.0f, 0}, {1e-30f, CLfoChannel::kMaxStepCount}, {40.0f, 5}};
    for (const Case& c : cases)
    {
        Set(CLfo::kStepRateId, c.stepRateHz);
        RunSteps(2);
        EXPECT_EQ(m_pLfo->GetOutputChannel()->GetStepCount(), c.stepCount) << c.stepRateHz;
    }
    // Every step passes at 0: the output moves at each step.
    Set(CLfo::kStepRateId, 0.0f);
    const std::vector<float> values = RunSteps(50);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_NE(values[i], values[i - 1]) << i;
}

TEST_F(CLfoTest, GlideCoversAFixedShareOfTheRemainingDistanceEachStep)
{
    Set(CLfo::kRateId, 0.5f);
    Set(CLfo::kStepRateId, 1.0f); // a new target every 201 steps
    Set(CLfo::kGlideId, 250.0f);  // 50 smoother steps
    // A reference to the live smoother, so the values before and after a step can be read around
    // RunSteps.
    const CSmoothParam& glide = m_pLfo->GetOutputChannel()->GetGlide();
    float target = glide.GetTarget();
    int checked = 0;
    for (int step = 0; step < 900; ++step)
    {
        const float before = glide.GetCurrent();
        RunSteps(1);
        // In a step that brings a new target, the distance before it was measured to the old one,
        // so it is not compared.
        if (glide.GetTarget() != target)
        {
            target = glide.GetTarget();
            continue;
        }
        // With less than 0.001 to go a step moves under 0.00002, too close to the tolerance to
        // prove anything.
        if (std::fabs(target - before) < 1e-3f)
            continue;
        // Each step covers 1/51 of what is left: a distance of 0.51 shrinks to 0.50.
        EXPECT_NEAR(target - glide.GetCurrent(), (target - before) * 50.0f / 51.0f, 1e-5f) << step;
        ++checked;
    }
    // Guards against a run in which nearly all steps were skipped and nothing was really checked.
    EXPECT_GT(checked, 300);
}

TEST_F(CLfoTest, StepSyncMovesTheHeldValueOnTheBeatGrid)
{
    m_pEnv->GetSync()->SetTempo(120.0);
    Set(CLfo::kRateId, 0.3f);
    Set(CLfo::kStepSyncId, 3.0f); // 1/8: 11025 samples
    const std::vector<float> outputs = Run(3000);
    // The Step Rate shows the grid's rate.
    EXPECT_FLOAT_EQ(m_pLfo->FindParameter(CLfo::kStepRateId)->GetValue(), 4.0f);
    std::vector<size_t> changes;
    for (size_t i = 1; i < outputs.size(); ++i)
    {
        // One change of the held value is a ramp over several ticks, and each of them differs from
        // the one before. Differences within 5 ticks of the last recorded change belong to the
        // same ramp.
        if (outputs[i] != outputs[i - 1] && (changes.empty() || i - changes.back() > kTicksPerStep))
            changes.push_back(i);
    }
    ASSERT_GE(changes.size(), 8u);
    // An eighth at 120 bpm is a quarter second, 11025 samples. The LFO can react at its next step,
    // so a distance may be off by 5 ticks.
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_NEAR(static_cast<double>(changes[i] - changes[i - 1]) * kTick, 11025.0, 5.0 * kTick) << i;
}

// The second output is the same sine a quarter period apart: as its rule computes it, it shows at each step
// the value the main output had a quarter period before (three quarters ahead).
TEST_F(CLfoTest, TheSecondOutputIsTheSineAQuarterPeriodApart)
{
    m_pLfo->EnableSecondOutput();
    Set(CLfo::kWaveId, CLfo::kWaveSine);
    Set(CLfo::kRateId, 1.0f);
    std::vector<float> main;
    std::vector<float> second;
    for (int step = 0; step < 600; ++step)
    {
        RunSteps(1);
        main.push_back(m_pLfo->GetValue());
        second.push_back(m_pLfo->GetSecondValue());
    }
    // 200.45 / 4 rounds to 50 steps.
    const size_t quarter = static_cast<size_t>(std::lround(44100.0 / 220.0 / 4.0));
    // Starts one period in, past the change of wave, which also keeps i - quarter inside the
    // recording.
    for (size_t i = 200; i < main.size(); i += 7)
        EXPECT_NEAR(second[i], main[i - quarter], 0.03f) << i;

    Set(CLfo::kWaveId, CLfo::kWaveSquare);
    RunSteps(3);
    // With the square wave the second output rests in the middle instead of following.
    EXPECT_EQ(m_pLfo->GetSecondValue(), 0.5f);
}

TEST_F(CLfoTest, OutOfUseItHoldsItsOutputAndItsTargetsTurnAway)
{
    Set(CLfo::kRateId, 2.0f);
    Run(100);
    m_pLfo->SetInUse(false);
    const float held = m_pLfo->GetValue();
    EXPECT_EQ(Run(500).back(), held);
    // The qualified name asks the modulation target side for its own state, apart from the
    // parameter checked next.
    EXPECT_FALSE(m_pLfo->CModulationTargetMgr::IsEnabled());
    EXPECT_FALSE(m_pLfo->FindParameter(CLfo::kRateId)->IsEnabled());
    m_pLfo->SetInUse(true);
    EXPECT_NE(Run(500).back(), held);
}

TEST_F(CLfoTest, AMatrixUnitDrivesItsRate)
{
    modtest::ValueSource source(m_pEnv.get());
    source.mono = 1.0f;
    CModulationSourceList sources;
    sources.Add(" --- ", nullptr, 0);
    sources.Add("Src", &source, 7);
    CModulationTargetList modules;
    modules.Add(" --- ", nullptr, 0);
    modules.Add("LFO 1", m_pLfo, 1);
    CModulationUnitList units;
    CModulationUnit unit(m_pEnv.get(), 31, CModulationUnit::kMatrixLayout, &sources, nullptr, &modules,
                         &units);
    Set(CLfo::kRateId, 2.0f);
    unit.FindParameter(CModulationUnit::kModeId)->SetValue(2.0f); // up
    unit.FindParameter(CModulationUnit::kAmountId)->SetValue(0.5f);
    // Source and module are chosen by their list ids, 7 and 1, not by their positions.
    unit.FindParameter(CModulationUnit::kSource1Id)->SetValue(7.0f);
    unit.FindParameter(CModulationUnit::kTargetModuleId)->SetValue(1.0f);
    unit.FindParameter(CModulationUnit::kTargetParameterId)->SetValue(static_cast<float>(CLfo::kRateId));
    ASSERT_TRUE(unit.IsActive());
    RunSteps(2);
    // 2 Hz moved half way up to 20 Hz.
    EXPECT_FLOAT_EQ(m_pLfo->GetOutputChannel()->GetOscillator().GetFrequency(), 11.0f);
}

TEST_F(CLfoTest, ANewSampleRateKeepsTheRate)
{
    Set(CLfo::kRateId, 1.0f);
    testsupport::ApplySampleRate(*m_pEnv, 96000.0f);
    // A step is still 5 ticks, now 480 samples, so its length in time stays at 5 ms.
    EXPECT_NEAR(m_pLfo->GetStepIntervalMs(), 5.0f, 1e-4f); // 96 samples per tick
    std::vector<float> outputs;
    for (int i = 0; i < 6000; ++i)
    {
        // Run is not used here because it advances by 44 samples per tick.
        m_pEnv->GetScheduler()->Advance(96);
        outputs.push_back(m_pLfo->GetValue());
    }
    // PeriodSamples multiplies by kTick; dividing it out gives ticks, which the next line turns
    // into samples of 96 per tick.
    const double periodTicks = PeriodSamples(outputs) / kTick;
    EXPECT_NEAR(periodTicks * 96.0, 96000.0, 96000.0 * 0.005);
}

TEST_F(CLfoTest, TheCurveShowsOnePeriodFromThePhase)
{
    Set(CLfo::kWaveId, CLfo::kWaveSine);
    std::vector<float> curve(100);
    m_pLfo->GetCurve(curve.data(), 100);
    // Phase 0.5: from the middle, rising, a full sine period.
    EXPECT_NEAR(curve[0], 0.0f, 0.1f);
    // The curve runs from -1 to 1, unlike the output's 0 to 1. A quarter of the way in the sine is
    // at its top, at three quarters at its bottom.
    EXPECT_NEAR(curve[25], 1.0f, 0.02f);
    EXPECT_NEAR(curve[75], -1.0f, 0.02f);
    // Filled with 7 to show that two points, too few for a curve, are written as zeros and not
    // left untouched.
    std::vector<float> tiny(2, 7.0f);
    m_pLfo->GetCurve(tiny.data(), 2);
    EXPECT_EQ(tiny, std::vector<float>(2, 0.0f));
}

// LFO 1 given five custom waves, as the instrument gives its LFOs the wave lab's.
class CLfoCustomWaveTest : public CLfoTest
{
protected:
    CLfoCustomWaveTest()
    {
        vmWaveDescSet* waves[CWaveLab::kWaveCount];
        for (int i = 0; i < CWaveLab::kWaveCount; ++i)
        {
            m_pWaves[i] = std::make_unique<vmWaveDescSet>(m_pEnv.get(), &CWaveLab::kWaveRows[i]);
            // The LFO gets plain pointers; the fixture keeps ownership in m_pWaves.
            waves[i] = m_pWaves[i].get();
        }
        m_pLfo->SetCustomWaves(CWaveLab::kWaveRows, waves, CWaveLab::kWaveCount);
    }
    // The LFO leaves the waves' listener lists before the waves go.
    ~CLfoCustomWaveTest() override
    {
        // Members of this class are destroyed before those of the base, so the waves go before
        // m_pEnv. Left to the container manager, the LFO would outlive the waves it listens to.
        delete m_pLfo;
        m_pLfo = nullptr;
    }

    // Draws wave `index` (0..4) from shape(x), x = 0..1 over the cycle.
    void Draw(int index, const std::function<float(double)>& shape)
    {
        std::vector<float> points(vmWaveDescSet::kWaveSize);
        // x stops one point short of 1, since the cycle's end is its beginning again. Shapes range
        // from -1 to 1.
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = shape(static_cast<double>(i) / static_cast<double>(points.size()));
        ASSERT_TRUE(m_pWaves[index]->SetWave(points.data(), vmWaveDescSet::kWaveSize, 0.0f));
    }
    void Play(int index) { Set(CLfo::kWaveId, static_cast<float>(CLfo::kFirstCustomWave + index)); }

    std::unique_ptr<vmWaveDescSet> m_pWaves[CWaveLab::kWaveCount];
};

// Writes each entry as name=value and a separator as "-", so a whole list can be compared at once.
// With longNames set, an entry without a long name falls back to its short one.
std::vector<std::string> WaveNames(const CLfo& lfo, bool longNames)
{
    std::vector<std::string> names;
    const CParamOptionList* pList = lfo.FindParameter(CLfo::kWaveId)->GetValueList();
    for (int i = 0; i < pList->GetCount(0); ++i)
    {
        const CValueListEntry* pEntry = pList->GetEntry(i, 0);
        if (pEntry->m_kind == CValueListEntry::kSeparator)
            names.push_back("-");
        else
            names.push_back((longNames && !pEntry->m_longName.empty() ? pEntry->m_longName : pEntry->m_name) +
                            "=" + std::to_string(pEntry->m_valueId));
    }
    return names;
}

TEST_F(CLfoCustomWaveTest, TheWaveListEndsWithTheCustomWaves)
{
    // The numbers jump from 0 to 3 because this layout has a PWM control, and the list then leaves
    // out Rising and Falling.
    const std::vector<std::string> withWaves = {"Triangle=0", "Sine=3", "|Sine|=4", "Square=5",
                                                "Random=6",   "-",      "1=100",    "2=101",
                                                "3=102",      "4=103",  "5=104"};
    EXPECT_EQ(WaveNames(*m_pLfo, false), withWaves);
    EXPECT_EQ(WaveNames(*m_pLfo, true).back(), "Wave 5=104");
    Set(CLfo::kWaveId, 104.0f);
    EXPECT_FALSE(m_pLfo->FindParameter(CLfo::kWaveId)->HasRangeError());

    // An LFO nobody gives custom waves lists none; taking them away leaves the plain list.
    auto* pPlain = new CLfo(m_pEnv.get(), 12, CLfo::kLayoutOther, "2", 20.0f, true, false);
    // The first five entries stop before the separator, which comes and goes with the custom
    // waves.
    const std::vector<std::string> plain(withWaves.begin(), withWaves.begin() + 5);
    EXPECT_EQ(WaveNames(*pPlain, false), plain);
    delete pPlain;
    m_pLfo->SetCustomWaves(nullptr, nullptr, 0);
    EXPECT_EQ(WaveNames(*m_pLfo, false), plain);
}

TEST_F(CLfoCustomWaveTest, ACustomWavePlaysOncePerPeriod)
{
    Draw(1, [](double x) { return static_cast<float>(2.0 * x - 1.0); }); // a rising ramp
    Play(1);
    Set(CLfo::kRateId, 1.0f);
    const std::vector<float> values = RunSteps(700);
    std::vector<size_t> drops;
    for (size_t i = 1; i < values.size(); ++i)
    {
        // The ramp climbs slowly and falls back once per period, so a fall of more than half the
        // range marks a new cycle.
        if (values[i] < values[i - 1] - 0.5f)
            drops.push_back(i);
    }
    ASSERT_GE(drops.size(), 3u);
    const double stepsPerPeriod = 44100.0 / 220.0;
    EXPECT_NEAR(static_cast<double>(drops.back() - drops.front()) / static_cast<double>(drops.size() - 1),
                stepsPerPeriod, 1.0);
    // Between the drops the output climbs the ramp from 0 to 1.
    for (double share : {0.1, 0.25, 0.5, 0.75, 0.9})
    {
        // Counts from the second drop, as the first may come from the change of wave. A share of
        // 0.25 is 50 steps on, where the ramp should stand at 0.25.
        const size_t at = drops[1] + static_cast<size_t>(std::lround(share * stepsPerPeriod));
        EXPECT_NEAR(values[at], share, 0.02) << share;
    }
}

TEST_F(CLfoCustomWaveTest, PwmGivesTheFirstHalfOfTheWaveItsShareOfThePeriod)
{
    Draw(2, [](double x) { return x < 0.5 ? 1.0f : -1.0f; });
    Play(2);
    Set(CLfo::kRateId, 2.0f);
    for (float pwm : {0.5f, 0.7f, 0.2f})
    {
        Set(CLfo::kPwmId, pwm);
        RunSteps(10);
        // Whole periods of 100.2 steps at 2 Hz, so a partial one does not skew the share of high
        // values.
        const std::vector<float> values = RunSteps(1002); // ten periods
        const auto high = std::count_if(values.begin(), values.end(), [](float v) { return v > 0.5f; });
        // The wave is high in its first half, so the share of high output is the share of the
        // period that half was given: 0.7 at a PWM of 0.7.
        EXPECT_NEAR(static_cast<double>(high) / static_cast<double>(values.size()), pwm, 0.02) << pwm;
    }
}

TEST_F(CLfoCustomWaveTest, ARedrawnWaveSoundsAtOnceAndEveryWaveCountsAsACurveChange)
{
    Draw(0, [](double) { return 0.5f; });
    Play(0);
    RunSteps(5);
    // The output maps -1..1 to 0..1: (0.5 + 1) / 2 = 0.75.
    EXPECT_NEAR(m_pLfo->GetValue(), 0.75f, 1e-4);
    std::vector<float> curve(64);
    m_pLfo->GetCurve(curve.data(), 64);
    for (float point : curve)
        ASSERT_NEAR(point, 0.5f, 1e-4); // the display draws the wave, not the triangle

    // Redrawn while it plays: no new selection needed. Changes of the waves it does not play count too.
    const unsigned before = m_pLfo->GetCurveChangeCount();
    Draw(0, [](double) { return -0.5f; });
    Draw(4, [](double) { return 0.0f; });
    // One count for the wave being played and one for wave 4, which is not.
    EXPECT_EQ(m_pLfo->GetCurveChangeCount(), before + 2);
    // Three steps let the ramp to the new level finish; -0.5 then comes out as 0.25.
    RunSteps(3);
    EXPECT_NEAR(m_pLfo->GetValue(), 0.25f, 1e-4);
}

TEST_F(CLfoCustomWaveTest, WaveValuesChooseTheirWaves)
{
    struct Case
    {
        float wave;
        int code;
        int customWave; // -1: none
    };
    // Above the last custom wave the last one plays, so 150 gives wave 4. 99 lies below the first
    // and NaN compares with nothing, so both end at the triangle without a wave.
    const Case cases[] = {{100, CLfoOscillator::kCodeCustom, 0},    {104, CLfoOscillator::kCodeCustom, 4},
                          {150, CLfoOscillator::kCodeCustom, 4},    {99, CLfoOscillator::kCodeTriangle, -1},
                          {NAN, CLfoOscillator::kCodeTriangle, -1}, {3, CLfoOscillator::kCodeSine, -1}};
    for (const Case& c : cases)
    {
        float pwmOverride = 0.5f;
        // Cleared for every case, so a wave found by the case before cannot pass for this one's.
        const vmWaveDescSet* pWave = nullptr;
        EXPECT_EQ(m_pLfo->MapWave(c.wave, pwmOverride, pWave), c.code) << c.wave;
        EXPECT_EQ(pWave, c.customWave < 0 ? nullptr : m_pWaves[c.customWave].get()) << c.wave;
    }
}

TEST(LfoShapes, ArchFollowsAQuarterSine)
{
    for (int i = 0; i <= 1000; ++i)
    {
        const float x = static_cast<float>(i) / 1000.0f;
        // The formula runs from -1 at 0 to 1 at 1 and crosses 0 at a third, where the sine is 0.5.
        // The shape may differ from it by up to 0.002.
        EXPECT_NEAR(LfoArchShape(x), 2.0 * std::sin(M_PI * x / 2.0) - 1.0, 2e-3) << x;
    }
}
} // namespace
