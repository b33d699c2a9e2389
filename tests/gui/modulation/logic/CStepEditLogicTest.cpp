// The step sequencer editor's geometry and mouse rules: velocities from the pointer, rests and ties, Shift
// and Alt drags, the bars and beat lines drawn.

#include "gui/modulation/logic/CStepEditLogic.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace StepEditGeometry;

namespace
{
// The control as the sequencer's layout builds it: 321 x 120, a step area of (1, 10, 319, 109).
constexpr int kWidth = 321;
constexpr int kHeight = 120;
const GuiModifiers kNone{};
const GuiModifiers kShift{true, false, false};
const GuiModifiers kAlt{false, false, true};

int ColumnX(int column)
{
    return 1 + kColumnWidth * column + 5;
}

class StepEditLogicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::fill(std::begin(steps), std::end(steps), 0.5f);
        logic.SetSteps(steps, kStepCount);
    }
    float Step(int i) const { return logic.GetSteps()[i]; }
    int YFor(float value) const { return area.y + area.height - static_cast<int>(value * area.height); }

    GuiRect area = StepArea(kWidth, kHeight);
    float steps[kStepCount] = {};
    CStepEditLogic logic{StepArea(kWidth, kHeight)};
};
} // namespace

TEST(StepEditGeometryTest, ValuesColumnsNotesAndRuns)
{
    const GuiRect area = StepArea(kWidth, kHeight);
    EXPECT_EQ(area, (GuiRect{1, 10, 319, 109}));
    struct ValueCase
    {
        int y;
        float value;
    };
    for (const ValueCase& c : {ValueCase{119, 0.0f}, ValueCase{200, 0.0f}, ValueCase{117, 0.0f},
                               ValueCase{116, 3.0f / 109.0f}, ValueCase{10, 1.0f}, ValueCase{0, 1.0f}})
        EXPECT_FLOAT_EQ(ValueAt(area, c.y), c.value) << c.y;

    EXPECT_EQ(ColumnAt(area, 1, 32), 0);
    EXPECT_EQ(ColumnAt(area, 0, 32), -1); // left of the area, not column 0
    EXPECT_EQ(ColumnAt(area, 81, 8), -1); // beyond the length
    EXPECT_EQ(ColumnAt(area, 80, 8), 7);

    const float steps[kStepCount] = {1.0f, kTie, kTie, 0.0f, 0.5f, kTie};
    EXPECT_EQ(NoteOf(steps, 2), 0);
    EXPECT_EQ(NoteOf(steps, 5), 4);
    EXPECT_EQ(NoteOf(steps, 3), 3);
    EXPECT_EQ(RunLength(steps, 0, 32), 3);
    EXPECT_EQ(RunLength(steps, 0, 2), 2); // counted within the length
    const float allTies[kStepCount] = {kTie, kTie, kTie, kTie};
    EXPECT_EQ(NoteOf(allTies, 3), 0); // a tie with no note before belongs to the first step
}

TEST(StepEditGeometryTest, BarsSpanNotesWithTheirTiesAndBeatsFollowTheResolution)
{
    const GuiRect area = StepArea(kWidth, kHeight);
    float steps[kStepCount] = {1.0f, kTie, kTie, 0.0f, 0.5f};
    std::fill(steps + 5, steps + kStepCount, 0.25f);
    const std::vector<StepBar> bars = Bars(area, steps, 8);
    ASSERT_EQ(bars.size(), 5u); // notes at 0, 4, 5, 6, 7; the rest at 3 draws nothing
    EXPECT_EQ(bars[0].rect, (GuiRect{2, 10, 27, 109}));
    EXPECT_EQ(bars[1].rect, (GuiRect{42, 10 + 109 - 54, 7, 54}));
    EXPECT_EQ(bars.back().column, 7);

    // "1/8": two steps per beat, a numbered line every 20 pixels.
    const std::vector<BeatLine> eighths = BeatLines(area, 8, 8);
    ASSERT_EQ(eighths.size(), 9u);
    EXPECT_TRUE(eighths[2].beat);
    EXPECT_EQ(eighths[2].x, 21);
    EXPECT_EQ(eighths[2].beatNumber, 2);
    EXPECT_FALSE(eighths[3].beat);
    EXPECT_TRUE(eighths[8].beat);
    EXPECT_FALSE(eighths[8].labelled); // at the end of the active area: no room for the number
    const std::vector<BeatLine> sixteenths = BeatLines(area, 32, 16);
    EXPECT_EQ(std::count_if(sixteenths.begin(), sixteenths.end(), [](const BeatLine& l) { return l.beat; }),
              8);
}

TEST_F(StepEditLogicTest, AClickSetsTheVelocityAndAtTheBottomARest)
{
    ASSERT_TRUE(logic.Press(ColumnX(3), YFor(0.75f), kNone));
    EXPECT_NEAR(Step(3), 0.75f, 0.01f);
    EXPECT_TRUE(logic.Release());
    ASSERT_TRUE(logic.Press(ColumnX(4), area.y + area.height - 1, kNone));
    EXPECT_EQ(Step(4), 0.0f);
    logic.Release();
    EXPECT_FALSE(logic.Press(ColumnX(4), area.y - 3, kNone)); // in the beat strip: no edit
    EXPECT_FALSE(logic.Release());
}

TEST_F(StepEditLogicTest, AClickOnATieEditsItsNote)
{
    steps[5] = 0.9f;
    steps[6] = steps[7] = kTie;
    logic.SetSteps(steps, kStepCount);
    ASSERT_TRUE(logic.Press(ColumnX(7), YFor(0.3f), kNone));
    EXPECT_EQ(logic.GetEditedStep(), 5);
    EXPECT_NEAR(Step(5), 0.3f, 0.01f);
    EXPECT_EQ(Step(7), kTie);
}

TEST_F(StepEditLogicTest, DraggingKeepsEditingAndShiftMovesTheEditAcross)
{
    ASSERT_TRUE(logic.Press(ColumnX(2), YFor(0.5f), kNone));
    EXPECT_TRUE(logic.Drag(ColumnX(9), YFor(0.9f), kNone));
    EXPECT_NEAR(Step(2), 0.9f, 0.01f); // without Shift the pressed step follows the height only
    EXPECT_TRUE(logic.Drag(ColumnX(9), area.y + area.height + 40, kNone));
    EXPECT_EQ(Step(2), 0.0f); // below the area: a rest
    EXPECT_TRUE(logic.Drag(ColumnX(9), YFor(0.2f), kShift));
    EXPECT_EQ(logic.GetEditedStep(), 9);
    EXPECT_NEAR(Step(9), 0.2f, 0.01f);
}

TEST_F(StepEditLogicTest, AltDragLengthensANoteByThreeColumnsAndBack)
{
    ASSERT_TRUE(logic.Press(ColumnX(4), YFor(0.8f), kAlt));
    EXPECT_TRUE(logic.Drag(ColumnX(4) + 30, YFor(0.8f), kAlt));
    for (int i : {5, 6, 7})
        EXPECT_EQ(Step(i), kTie) << i;
    EXPECT_EQ(Step(8), 0.5f);
    EXPECT_TRUE(logic.Drag(ColumnX(4), YFor(0.8f), kAlt));
    for (int i : {5, 6, 7})
        EXPECT_EQ(Step(i), 0.0f) << i; // the surplus ties became rests
    EXPECT_EQ(Step(8), 0.5f);
    EXPECT_NEAR(Step(4), 0.8f, 0.01f);
}

TEST_F(StepEditLogicTest, TieDragsStopAtTheLengthAndAtTheLastStep)
{
    logic.SetSteps(steps, 8);
    ASSERT_TRUE(logic.Press(ColumnX(5), YFor(0.8f), kAlt));
    logic.Drag(ColumnX(5) + 200, YFor(0.8f), kAlt);
    EXPECT_EQ(Step(6), kTie);
    EXPECT_EQ(Step(7), kTie);
    EXPECT_EQ(Step(8), 0.5f); // beyond "Length"
    logic.Release();

    // Every step after the first a tie: shortening the note turns them all into rests and stops at the end.
    std::fill(std::begin(steps), std::end(steps), kTie);
    steps[0] = 1.0f;
    logic.SetSteps(steps, kStepCount);
    ASSERT_TRUE(logic.Press(ColumnX(0), YFor(1.0f), kAlt));
    EXPECT_TRUE(logic.Drag(ColumnX(0) - 400, YFor(1.0f), kAlt));
    for (int i = 1; i < kStepCount; ++i)
        EXPECT_EQ(Step(i), 0.0f) << i;
}
