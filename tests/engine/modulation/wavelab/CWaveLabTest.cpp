// The wave lab's engine: the additive render and its shapes, Random on the engine's generator,
// wave files ("vmw"), and the headless path from a parameter change to the oscillators' tables.

#include "engine/modulation/wavelab/CWaveLab.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgram.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"
#include "engine/modulation/wavelab/vmWaveShapes.h"
#include "support/ByteFixtures.h"
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

namespace
{
constexpr double kPi = 3.14159265358979323846;

class WaveLabTest : public ::testing::Test
{
protected:
    // The lab and its first generator are borrowed from the plug-in, which the fixture owns. Tests
    // that use other waves ask the lab for them.
    void SetUp() override
    {
        plugin = testsupport::MakePlugIn();
        lab = plugin->GetWaveLab();
        generator = lab->GetGenerator(0);
    }
    void Set(int id, float value) { generator->FindParameter(id)->SetValue(value); }
    float Get(int id) const { return generator->FindParameter(id)->GetValue(); }
    // Returns the drawn cycle of 1024 points straight from the current parameters, so a test can
    // look at a shape without waiting for the tables to be rebuilt.
    std::vector<float> Render() const
    {
        std::vector<float> points;
        generator->Render(points);
        return points;
    }
    vmHeadlessUi& Ui() { return static_cast<vmHeadlessUi&>(plugin->GetUi()); }

    std::unique_ptr<CPlugIn> plugin;
    CWaveLab* lab = nullptr;
    CWaveGeneratorGui* generator = nullptr;
};

// Amplitude of harmonic k of one cycle.
double Harmonic(const std::vector<float>& cycle, int k)
{
    // Correlates the cycle with a cosine and a sine of k periods, so the phase does not matter.
    // The factor 2 / n gives a sine of height 1 the amplitude 1; it holds for k from 1 up to below
    // half the length, and the cycle must not be empty.
    double re = 0.0, im = 0.0;
    const double n = static_cast<double>(cycle.size());
    for (std::size_t j = 0; j < cycle.size(); ++j)
    {
        re += cycle[j] * std::cos(2.0 * kPi * k * j / n);
        im += cycle[j] * std::sin(2.0 * kPi * k * j / n);
    }
    return 2.0 * std::hypot(re, im) / n;
}
} // namespace

TEST_F(WaveLabTest, ContainersRowsAndDefaultWave)
{
    for (int i = 0; i < CWaveLab::kWaveCount; ++i)
    {
        // Two number ranges belong to each wave: the generator's container id from 61 and the id
        // of its wave set from 100. 99 and 105 lie just outside the sets' range and must give
        // null.
        EXPECT_EQ(lab->GetGenerator(i)->GetId(), 61 + i);
        EXPECT_EQ(lab->FindWaveSet(100 + i), lab->GetWaveSet(i));
        EXPECT_GE(lab->GetWaveSet(i)->GetRebuildCount(), 1u); // built at construction
    }
    EXPECT_EQ(lab->FindWaveSet(99), nullptr);
    EXPECT_EQ(lab->FindWaveSet(105), nullptr);

    // The default is the normalised sin^5 cycle.
    const std::vector<float> wave = Render();
    // Steps of 31 end exactly on the last point, 1023.
    for (int j = 0; j < 1024; j += 31)
        EXPECT_NEAR(wave[j], std::pow(std::sin(2.0 * kPi * j / 1024.0), 5), 1e-4) << j;
}

TEST_F(WaveLabTest, DryWetZeroGivesASineWhateverTheShape)
{
    Set(CWaveGeneratorGui::kDryWetId, 0.0f);
    for (int shape : vmWaveShapes::kShapeValues)
    {
        Set(CWaveGeneratorGui::kWaveId, static_cast<float>(shape));
        const std::vector<float> wave = Render();
        // Sums the squares of harmonics 2 to 20; the root over the fundamental is the distortion,
        // which must stay below 1 percent for every shape.
        double distortion = 0.0;
        for (int k = 2; k <= 20; ++k)
            distortion += std::pow(Harmonic(wave, k), 2);
        EXPECT_LT(std::sqrt(distortion) / Harmonic(wave, 1), 0.01) << shape;
    }
    // In the tables a quarter period on, at every level that holds the fundamental.
    generator->RenderNow();
    const vmWaveTable& level = lab->GetWaveSet(0)->GetLevel(10);
    // The shift by a quarter period makes the table start at -1, cross 0 at entry 1024 and peak at
    // 2048.
    for (int i = 0; i < 4096; i += 64)
        EXPECT_NEAR(level.GetData()[i], std::sin(2.0 * kPi * (i / 4096.0 - 0.25)), 0.01) << i;
}

TEST_F(WaveLabTest, PwmCompressesHalfOfEachCycleIntoTheMiddle)
{
    Set(CWaveGeneratorGui::kWaveId, 0.0f); // sin
    Set(CWaveGeneratorGui::kPwmId, 1.0f);
    const std::vector<float> wave = Render();
    // The first quarter of the phase takes 507 points, the middle half the middle 10 points (507..516),
    // the last quarter the last 507: the peak sits just before the middle, the zero crossing in it.
    EXPECT_NEAR(wave[506], 1.0f, 1e-4);
    EXPECT_NEAR(wave[256], std::sin(2.0 * kPi * 256 / 2028.0), 1e-3);
    EXPECT_NEAR(wave[512], 0.0f, 1e-4);
    // Each of the ten middle points moves the phase on by 0.05: point 512 has 0.25 + 5 x 0.05 =
    // 0.5, and point 514 has 0.6. Point 517 begins the last quarter at 0.75, the trough.
    EXPECT_NEAR(wave[514], std::sin(2.0 * kPi * 0.6), 1e-3);
    EXPECT_NEAR(wave[517], -1.0f, 1e-4);
    EXPECT_LT(wave[760], 0.0f);
}

TEST(vmWaveShapes, PhasesThatRoundToOneWrapAndReadsStayInside)
{
    // Adding 1 to so small a negative phase rounds to exactly 1.0, which is outside the range from
    // 0 up to but not including 1, so it has to become 0.
    EXPECT_EQ(vmWaveShapes::WrapPhase(-1e-17), 0.0);
    EXPECT_EQ(vmWaveShapes::WrapPhase(3.25), 0.25);
    EXPECT_EQ(vmWaveShapes::WrapPhase(NAN), 0.0);
    const std::vector<double> square = vmWaveShapes::MakeShape(40);
    EXPECT_EQ(vmWaveShapes::ReadShape(square, 1.0), 1.0);
    // The largest double below 1 falls in the last interval of the shape, where the right-hand
    // neighbour has to come from inside the data again.
    EXPECT_NEAR(vmWaveShapes::ReadShape(square, std::nextafter(1.0, 0.0)), 1.0, 1e-9);
    // Knee: continuous at both ends.
    EXPECT_NEAR(vmWaveShapes::SoftKnee(0.9, 0.1), 0.9, 1e-12);
    EXPECT_NEAR(vmWaveShapes::SoftKnee(1.1, 0.1), 1.0, 1e-12);
    EXPECT_NEAR(vmWaveShapes::SoftKnee(-1.1, 0.1), -1.0, 1e-12);
    for (int shape : vmWaveShapes::kShapeValues)
    {
        for (double x : vmWaveShapes::MakeShape(shape))
            ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0 + 1e-9) << shape;
    }
}

TEST_F(WaveLabTest, RandomKeepsEveryParameterInRangeAndComesToEveryShape)
{
    std::set<float> shapes;
    // The chance that one given shape stays out for 300 rounds is (17/18)^300, about 4e-8, so the
    // count at the end can be exact.
    for (int round = 0; round < 300; ++round)
    {
        lab->Random();
        // The wave parameter must hold one of the listed shape numbers exactly; a value between
        // two of them could pass the range check further down and still name no shape.
        bool listed = false;
        for (int shape : vmWaveShapes::kShapeValues)
            listed = listed || Get(CWaveGeneratorGui::kWaveId) == static_cast<float>(shape);
        ASSERT_TRUE(listed) << Get(CWaveGeneratorGui::kWaveId);
        shapes.insert(Get(CWaveGeneratorGui::kWaveId));
        for (int i = 0; i < generator->GetParameterCount(); ++i)
            ASSERT_FALSE(generator->GetParameter(i)->HasRangeError())
                << generator->GetParameter(i)->GetName();
        for (float v : Render())
            ASSERT_TRUE(std::isfinite(v));
    }
    // Each of the 18 shapes has a chance of 1 in 18 per round: 300 rounds miss one only by a fault.
    EXPECT_EQ(shapes.size(), static_cast<std::size_t>(vmWaveShapes::kShapeCount));
}

TEST_F(WaveLabTest, WaveFilesRestoreEveryParameterAndRefuseOthers)
{
    ScratchDir dir;
    for (int i = 0; i < generator->GetParameterCount(); ++i)
    {
        CParameter* p = generator->GetParameter(i);
        // Parameters with a value list are left out, since 37 percent of their range need not be a
        // listed value. Wave and polar get valid choices by hand below.
        if (p->GetValueList() == nullptr)
            p->SetValue(p->GetMinimum() + (p->GetMaximum() - p->GetMinimum()) * 0.37f);
    }
    Set(CWaveGeneratorGui::kWaveId, 22.0f);
    Set(CWaveGeneratorGui::kPolarId, 2.0f);
    std::vector<float> saved;
    for (int i = 0; i < generator->GetParameterCount(); ++i)
        saved.push_back(generator->GetParameter(i)->GetValue());

    const std::string path = dir.File("wave.vmw");
    // Answers the file dialog in advance, so it has to be set before each read or write.
    Ui().SetNextFileChoice(path);
    ASSERT_TRUE(lab->WriteFile());
    EXPECT_EQ(Ui().GetLastDialogTitle(), "Write wave specification file");
    // Resetting first makes the comparison mean something: a read that did nothing would leave the
    // defaults. The values must come back exactly, without a tolerance.
    for (int i = 0; i < generator->GetParameterCount(); ++i)
        generator->GetParameter(i)->ResetToDefault();
    Ui().SetNextFileChoice(path);
    ASSERT_TRUE(lab->ReadFile());
    EXPECT_EQ(Ui().GetLastDialogTitle(), "Read wave specification file");
    for (int i = 0; i < generator->GetParameterCount(); ++i)
        EXPECT_EQ(generator->GetParameter(i)->GetValue(), saved[i]) << generator->GetParameter(i)->GetName();

    // A module data file of another kind: refused with a message, nothing changes.
    const std::string other = dir.File("other.vmw");
    // The foreign file is written from the same generator and with the same extension, so the
    // refusal has to come from what the file holds.
    CProgram foreign(generator, "ovVirmolWaveSpec", 110, "SomethingElse", 0);
    foreign.ReadParameterValues();
    ASSERT_TRUE(foreign.WriteToFile(other, "vmw", false));
    // Changed after the foreign file was written, so the file holds another saturation and a read
    // that took effect would be seen.
    Set(CWaveGeneratorGui::kSaturationId, 0.0f);
    const int messages = Ui().GetMessageCount();
    Ui().SetNextFileChoice(other);
    EXPECT_FALSE(lab->ReadFile());
    EXPECT_EQ(Ui().GetMessageCount(), messages + 1);
    EXPECT_EQ(Get(CWaveGeneratorGui::kSaturationId), 0.0f);
}

TEST(CWaveLabHeadless, ParameterChangeReachesTheTablesWithoutAnEditor)
{
    auto plugin = testsupport::MakePlugIn();
    vmWaveDescSet* set = plugin->GetWaveLab()->GetWaveSet(2);
    const unsigned before = set->GetRebuildCount();
    // Many changes in a row: the worker renders them in the background.
    for (int i = 0; i < 20; ++i)
        plugin->GetWaveLab()
            ->GetGenerator(2)
            ->FindParameter(CWaveGeneratorGui::kFirstHarmonicId)
            ->SetValue(i / 20.0f);
    // Waits up to about 3 seconds, in steps of 10 ms, and stops at the first rebuild seen. No
    // rebuild is asked for here, so the count can rise only through the parameter changes.
    for (int wait = 0; wait < 300 && set->GetRebuildCount() == before; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(set->GetRebuildCount(), before);
    // Fewer rebuilds than changes shows that the worker merges changes which arrive while it is
    // busy or has not yet started.
    EXPECT_LT(set->GetRebuildCount(), before + 20);
}
