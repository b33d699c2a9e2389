// The envelope editor's mouse rules on a real envelope: inserting, removing, toggling and dragging points,
// Shift-scaling, markers, panning and zooming, and the rendered table that the sound follows.

#include "gui/modulation/logic/CEnvelopeEditLogic.h"

#include "engine/core/events/CSynchronizer.h"
#include "engine/modulation/envelope/CEnvelope.h"
#include "engine/modulation/envelope/CEnvelopeViewState.h"
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace EnvelopeGeometry;

namespace
{
constexpr int kWidth = 655;
constexpr int kHeight = 98;
// The three flags stand for Shift, Control and Alt, in that order.
const GuiModifiers kNone{};
const GuiModifiers kShift{true, false, false};
const GuiModifiers kControl{false, true, false};
const GuiModifiers kAlt{false, false, true};

// Each test starts from a fresh envelope with its default shape, which the expected numbers rely
// on: among its points are index 3 at (500, 0.6), index 4 at (2000, 0.5), index 5 at time 3000 and
// the last one at (3500, 0). Loop Start and Rel Start both stand at 3000. A change to those
// defaults breaks these tests even if the mouse rules still hold.
class EnvelopeEditLogicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = enginetest::MakeInstance(false);
        envelope = new CEnvelope(env.get(), 181, CEnvelope::kLayout, "ENV 1", true);
        logic = std::make_unique<CEnvelopeEditLogic>(*envelope, state);
        logic->SetSize(kWidth, kHeight);
    }
    CEnvelopeDescSpline& Curve() { return envelope->GetCurve(); }
    float Time(int index) { return Curve().GetPoint(index)->m_time; }
    float Param(int id) { return envelope->FindParameter(id)->GetValue(); }
    // Takes a new frame on each call, so a position stays right after a test changes zoom or
    // scroll. The result is a whole pixel: at the initial 20 units per pixel, times that are
    // multiples of 20 come back exactly, while levels come back only to the nearest pixel.
    GuiPoint At(float time, float level) const
    {
        const Frame frame = logic->GetFrame();
        return {TimeToX(frame, time), LevelToY(frame, level)};
    }
    bool Press(GuiPoint p, const GuiModifiers& modifiers = kNone)
    {
        return logic->Press(p.x, p.y, modifiers);
    }
    bool Drag(GuiPoint p, const GuiModifiers& modifiers = kNone) { return logic->Drag(p.x, p.y, modifiers); }

    std::unique_ptr<testsupport::CTestEnv> env;
    CEnvelope* envelope = nullptr; // deleted by the container manager
    // Shared with the logic: a test that sets snap, zoom or scroll here changes how the next press
    // or drag behaves.
    CEnvelopeViewState state;
    // Declared last so that it is destroyed first, while the envelope and view state it was built
    // on still exist.
    std::unique_ptr<CEnvelopeEditLogic> logic;
};
} // namespace

TEST_F(EnvelopeEditLogicTest, AClickBetweenPointsLessThanThreeUnitsApartAddsNothing)
{
    ASSERT_NE(Curve().InsertPoint(1000.0f, 0.1f, 0), nullptr);
    ASSERT_NE(Curve().InsertPoint(1002.0f, 0.9f, 0), nullptr);
    // One unit per pixel puts the two points at different columns, with 1001 between them. At 20
    // units per pixel all three times would share a column or nearly so. The click's level of 0.5
    // is far from both squares, so it grabs neither.
    state.SetZoom(1.0f);
    state.SetScroll(990.0f);
    const int count = Curve().GetPointCount();
    EXPECT_FALSE(Press(At(1001.0f, 0.5f)));
    EXPECT_EQ(Curve().GetPointCount(), count);
    EXPECT_EQ(logic->GetDragMode(), CEnvelopeEditLogic::DragMode::None);
}

TEST_F(EnvelopeEditLogicTest, AClickBesideABeatLineInsertsOnTheBeatWhenSnapIsOn)
{
    // Grid Mode 4 and Snap on are the view's defaults; 1000 is the second beat, at x 56.
    EXPECT_TRUE(logic->Press(58, LevelToY(logic->GetFrame(), 0.55f), kNone));
    EXPECT_EQ(logic->GetDragMode(), CEnvelopeEditLogic::DragMode::Point);
    EXPECT_EQ(Time(logic->GetDraggedPoint()), 1000.0f);
    EXPECT_EQ(Curve().GetPoint(logic->GetDraggedPoint())->m_kind, CEvlSplinePoint::kCorner);
    logic->Release();

    state.SetSnap(false);
    // Column 61 is 55 pixels right of time 0 at x 6, and 55 * 20 = 1100, kept as it is with snap
    // off. The press is only five pixels from the point just inserted, yet it must add another
    // one; Alt makes that a curve point instead of a corner.
    EXPECT_TRUE(logic->Press(61, LevelToY(logic->GetFrame(), 0.55f), kAlt));
    EXPECT_EQ(Time(logic->GetDraggedPoint()), 1100.0f);
    EXPECT_EQ(Curve().GetPoint(logic->GetDraggedPoint())->m_kind, CEvlSplinePoint::kCurve);
}

TEST_F(EnvelopeEditLogicTest, ShiftDraggingTheLastPointToDoubleItsTimeDoublesEveryTimeAndMarker)
{
    // The original times are kept because each is compared with its own double after the drag.
    const int last = Curve().GetPointCount() - 1;
    std::vector<float> times;
    for (int i = 0; i <= last; ++i)
        times.push_back(Time(i));
    ASSERT_EQ(times.back(), 3500.0f);
    ASSERT_TRUE(Press(At(3500.0f, 0.0f), kShift));
    ASSERT_EQ(logic->GetDraggedPoint(), last);
    // Across the screen in a few steps, as a mouse moves.
    for (float t : {4000.0f, 5500.0f, 7000.0f})
        EXPECT_TRUE(Drag(At(t, 0.3f), kShift));
    logic->Release();
    for (int i = 0; i <= last; ++i)
        EXPECT_NEAR(Time(i), 2.0f * times[static_cast<std::size_t>(i)], 1e-2f) << i;
    EXPECT_EQ(Curve().GetPoint(last)->m_level, 0.0f); // the last point stays at level 0
    // The markers scale by the same factor as the points, 7000 / 3500 = 2, so 3000 becomes 6000.
    // Env End lands one unit after the last point.
    EXPECT_NEAR(Param(CEnvelope::kLoopStartId), 6000.0f, 1e-2f);
    EXPECT_NEAR(Param(CEnvelope::kRelStartId), 6000.0f, 1e-2f);
    EXPECT_EQ(Param(CEnvelope::kEnvEndId), 7001.0f);
}

TEST_F(EnvelopeEditLogicTest, ShiftDraggingAMiddlePointCarriesTheFollowingPoints)
{
    ASSERT_TRUE(Press(At(2000.0f, 0.5f), kShift));
    EXPECT_TRUE(Drag(At(2500.0f, 0.5f), kShift));
    // The points from the dragged one onwards shift by the same 500 units; they are not scaled as
    // when the last point is dragged.
    EXPECT_EQ(Time(4), 2500.0f);
    EXPECT_EQ(Time(5), 3500.0f);
    EXPECT_EQ(Time(7), 4000.0f);
    EXPECT_EQ(Time(3), 500.0f); // the points before stay
}

TEST_F(EnvelopeEditLogicTest, ADraggedPointChangesTheRenderedTableWithinItsNeighbours)
{
    state.SetSnap(false);
    ASSERT_TRUE(Press(At(500.0f, 0.6f)));
    EXPECT_TRUE(Drag(At(1000.0f, 0.9f)));
    const float level = Curve().GetPoint(3)->m_level;
    // A pixel of height is worth more than 0.01 of level, so the level is only near 0.9. The table
    // is therefore compared with the level actually stored.
    EXPECT_NEAR(level, 0.9f, 0.02f);
    EXPECT_EQ(Time(3), 1000.0f);
    EXPECT_NEAR(envelope->GetPlayback().GetTableValue(1000.0f), level, 1e-4f);
    // Beyond the next point the drag stops one unit before it.
    EXPECT_TRUE(Drag(At(2600.0f, 0.9f)));
    EXPECT_EQ(Time(3), 1999.0f);
    logic->Release();
    EXPECT_EQ(logic->GetDragMode(), CEnvelopeEditLogic::DragMode::None);
}

TEST_F(EnvelopeEditLogicTest, ControlRemovesAltTogglesAndTheEndsStay)
{
    const int count = Curve().GetPointCount();
    EXPECT_FALSE(Press(At(0.0f, 0.0f), kControl));
    EXPECT_FALSE(Press(At(3500.0f, 0.0f), kControl));
    EXPECT_EQ(Curve().GetPointCount(), count);
    // Removal is finished by the press itself: it returns true but starts no drag, so no release
    // follows. The removed point came after index 3, which still names the point at 500 below.
    EXPECT_TRUE(Press(At(2000.0f, 0.5f), kControl));
    EXPECT_EQ(Curve().GetPointCount(), count - 1);
    EXPECT_EQ(logic->GetDragMode(), CEnvelopeEditLogic::DragMode::None);

    ASSERT_EQ(Curve().GetPoint(3)->m_kind, CEvlSplinePoint::kCorner);
    EXPECT_TRUE(Press(At(500.0f, 0.6f), kAlt));
    EXPECT_EQ(Curve().GetPoint(3)->m_kind, CEvlSplinePoint::kCurve);
    logic->Release();
    // The first point neither drags nor toggles.
    EXPECT_FALSE(Press(At(0.0f, 0.0f), kAlt));
}

TEST_F(EnvelopeEditLogicTest, MarkersDragWithinEachOther)
{
    state.SetSnap(false);
    const Frame frame = logic->GetFrame();
    const GuiRect loop = LoopStartHandle(frame, 3000.0f);
    ASSERT_TRUE(logic->Press(loop.x + 1, loop.y + 2, kNone));
    EXPECT_EQ(logic->GetDragMode(), CEnvelopeEditLogic::DragMode::LoopStart);
    EXPECT_TRUE(logic->Drag(TimeToX(frame, 1500.0f), loop.y, kNone));
    EXPECT_EQ(Param(CEnvelope::kLoopStartId), 1500.0f);
    // This drag also puts Loop Start back at 3000, the lower limit that the Rel Start drag is
    // checked against at the end.
    EXPECT_TRUE(logic->Drag(TimeToX(frame, 5000.0f), loop.y, kNone));
    EXPECT_EQ(Param(CEnvelope::kLoopStartId), 3000.0f); // not past Rel Start
    logic->Release();

    const GuiRect rel = RelStartHandle(frame, 3000.0f);
    ASSERT_TRUE(logic->Press(rel.x + 3, rel.y + 2, kNone));
    EXPECT_EQ(logic->GetDragMode(), CEnvelopeEditLogic::DragMode::RelStart);
    EXPECT_TRUE(logic->Drag(TimeToX(frame, 9000.0f), rel.y, kNone));
    EXPECT_EQ(Param(CEnvelope::kRelStartId), Param(CEnvelope::kEnvEndId)); // not past Env End
    EXPECT_TRUE(logic->Drag(TimeToX(frame, 100.0f), rel.y, kNone));
    EXPECT_EQ(Param(CEnvelope::kRelStartId), 3000.0f); // not before Loop Start
}

TEST_F(EnvelopeEditLogicTest, TheTopRulerPansAndAltZoomsByTheDistanceDragged)
{
    ASSERT_TRUE(logic->Press(100, 5, kNone));
    EXPECT_TRUE(logic->Drag(50, 5, kNone));
    // 50 pixels to the left at 20 units per pixel scroll the view by 1000 units.
    EXPECT_EQ(state.GetScroll(), 1000.0f);
    logic->Release();

    ASSERT_TRUE(logic->Press(100, 5, kAlt));
    // Moves one pixel at a time because each move multiplies the zoom by a factor: 100 steps of
    // 0.9852217 take 20 to about 4.5, and 100 steps of 1.015 back return it to almost 20.
    for (int x = 101; x <= 200; ++x)
        logic->Drag(x, 5, kAlt);
    EXPECT_NEAR(state.GetZoom(), 4.5f, 0.05f);
    for (int x = 199; x >= 100; --x)
        logic->Drag(x, 5, kAlt);
    EXPECT_NEAR(state.GetZoom(), 20.0f * std::pow(0.9852217f * 1.015f, 100.0f), 0.05f);
}

TEST_F(EnvelopeEditLogicTest, ADragWhosePointWentAwayEndsQuietly)
{
    ASSERT_TRUE(Press(At(3500.0f, 0.0f)));
    const int dragged = logic->GetDraggedPoint();
    // A program load replaced the points meanwhile: fewer than the drag knew.
    Curve().RemovePoint(Curve().GetPoint(3));
    // Removing index 3 moved the later points down, so this takes the one that followed it. The
    // index held by the drag now lies past the end of the list, and the next move must notice that
    // before using it.
    Curve().RemovePoint(Curve().GetPoint(3));
    ASSERT_LT(Curve().GetPointCount(), dragged + 1);
    EXPECT_FALSE(Drag(At(4000.0f, 0.0f)));
    EXPECT_EQ(logic->GetDragMode(), CEnvelopeEditLogic::DragMode::None);
}
