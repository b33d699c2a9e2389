// The modulation editors' painters drawn into bitmaps: what stands at a pixel is what the geometry (and so a
// click) says stands there, in the palette's colours, and a damaged view still draws.

#include "gui/modulation/CEnvelopePainter.h"
#include "gui/modulation/CShaperCurvePainter.h"
#include "gui/modulation/CStepEditPainter.h"
#include "gui/modulation/ModulationPalette.h"

#include "engine/modulation/envelope/CEnvelope.h"
#include "engine/modulation/envelope/CEnvelopeViewState.h"
#include "gui/modulation/logic/CEnvelopeEditLogic.h"
#include "gui/modulation/logic/CurvePoints.h"
#include "gui/palette/CGuiColorTable.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace EnvelopeGeometry;

// Failures name the colours, not their addresses.
inline void PrintTo(const wxColour& colour, std::ostream* out)
{
    *out << colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
}

namespace
{
constexpr int kEnvelopeWidth = 655;
constexpr int kEnvelopeHeight = 98;

wxImage Draw(int width, int height, const std::function<void(wxDC&)>& paint)
{
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC dc(bitmap);
        paint(dc);
    }
    return bitmap.ConvertToImage();
}

wxColour Pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Palette entries 4 and 7 apart enough that every derived shade differs.
ModulationPalette TestPalette()
{
    CGuiColorTable table;
    return ModulationPalette::From(table);
}

class EnvelopePainterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = testsupport::MakeEnv(false);
        envelope = new CEnvelope(env.get(), 181, CEnvelope::kLayout, "ENV 1", true);
        logic = std::make_unique<CEnvelopeEditLogic>(*envelope, state);
        logic->SetSize(kEnvelopeWidth, kEnvelopeHeight);
    }
    wxImage Paint(bool enabled = true)
    {
        return Draw(kEnvelopeWidth, kEnvelopeHeight,
                    [&](wxDC& dc)
                    { CEnvelopePainter::Paint(dc, *logic, *envelope, palette, nullptr, enabled); });
    }
    // The y of the drawn curve in a column, searched in the image.
    int CurveYAt(const wxImage& image, int x, const wxColour& colour)
    {
        for (int y = kCurveTop; y < kCurveTop + logic->GetFrame().CurveHeight(); ++y)
        {
            if (Pixel(image, x, y) == colour)
                return y;
        }
        return -1;
    }

    std::unique_ptr<testsupport::CTestEnv> env;
    CEnvelope* envelope = nullptr; // deleted by the container manager
    CEnvelopeViewState state;
    std::unique_ptr<CEnvelopeEditLogic> logic;
    ModulationPalette palette = TestPalette();
};
} // namespace

TEST_F(EnvelopePainterTest, PointsCurveAndGridStandWhereTheGeometryPutsThem)
{
    const wxImage image = Paint();
    const Frame frame = logic->GetFrame();
    // The point at (500, 0.6): its square outlined in the curve colour and filled with the surface.
    const GuiRect point = PointRect(frame, 500.0f, 0.6f);
    EXPECT_EQ(Pixel(image, point.x, point.y), palette.curve);
    EXPECT_EQ(Pixel(image, point.x + 2, point.y + 2), palette.surface);
    // The curve between points (off the grid lines), at the level the table holds.
    const int x = TimeToX(frame, 1400.0f);
    const int expected = LevelToY(frame, envelope->GetPlayback().GetTableValue(XToTime(frame, x)));
    EXPECT_NEAR(CurveYAt(image, x, palette.curve), expected, 1);
    // A beat line at 1000 (solid) through the curve area, and the rulers' shade.
    EXPECT_EQ(Pixel(image, TimeToX(frame, 1000.0f), kCurveTop + 3), palette.grid);
    EXPECT_EQ(Pixel(image, 300, 4), palette.ruler);
    EXPECT_EQ(Pixel(image, 0, 0), palette.outline);
    // Nothing is drawn beyond Env End but the surface.
    EXPECT_EQ(CurveYAt(image, TimeToX(frame, 5000.0f), palette.curve), -1);
}

TEST_F(EnvelopePainterTest, ADisabledEnvelopeDrawsItsCurveInTheGridColour)
{
    const wxImage image = Paint(false);
    const int x = TimeToX(logic->GetFrame(), 1400.0f);
    EXPECT_EQ(CurveYAt(image, x, palette.curve), -1);
    EXPECT_NE(CurveYAt(image, x, palette.grid), -1);
}

TEST_F(EnvelopePainterTest, ADraggedPointMovesTheDrawnCurve)
{
    const Frame frame = logic->GetFrame();
    const int x = TimeToX(frame, 500.0f);
    const int before = CurveYAt(Paint(), x + 4, palette.curve);
    state.SetSnap(false);
    ASSERT_TRUE(logic->Press(x, LevelToY(frame, 0.6f), GuiModifiers{}));
    logic->Drag(x, LevelToY(frame, 0.95f), GuiModifiers{});
    logic->Release();
    const int after = CurveYAt(Paint(), x + 4, palette.curve);
    EXPECT_LT(after, before - 20); // higher on the screen
}

TEST(ModulationPainters, StepBarsSpanTiesAndStopAtTheLength)
{
    const ModulationPalette palette = TestPalette();
    float steps[32] = {1.0f, -1.0f, -1.0f, 0.0f, 0.5f};
    std::fill(steps + 5, steps + 32, 0.5f);
    const wxImage image = Draw(
        321, 120, [&](wxDC& dc) { CStepEditPainter::Paint(dc, 321, 120, steps, 8, 16, palette, nullptr); });
    EXPECT_EQ(Pixel(image, 25, 60), palette.curve);    // the tied note's bar across its third column
    EXPECT_EQ(Pixel(image, 35, 100), palette.surface); // the rest
    EXPECT_EQ(Pixel(image, 45, 100), palette.curve);   // a half-height note, low part
    EXPECT_EQ(Pixel(image, 45, 30), palette.surface);  // and above it
    EXPECT_EQ(Pixel(image, 95, 100), palette.ruler);   // beyond "Length"
    EXPECT_EQ(Pixel(image, 41, 12), palette.grid);     // the beat line of step 4
}

TEST(ModulationPainters, AShaperCurveRunsCornerToCornerOverItsAxes)
{
    const ModulationPalette palette = TestPalette();
    constexpr int kHalf = 32000;
    std::vector<float> clipper(2 * kHalf + 1);
    for (int i = -kHalf; i <= kHalf; ++i)
        clipper[static_cast<std::size_t>(i + kHalf)] = std::clamp(2.0f * i / kHalf, -1.0f, 1.0f);
    const std::vector<GuiPoint> curve = CurvePoints::ShaperCurve(clipper.data() + kHalf, kHalf, 201, 201);
    const wxImage image =
        Draw(201, 201, [&](wxDC& dc) { CShaperCurvePainter::Paint(dc, 201, 201, curve, palette); });
    EXPECT_EQ(Pixel(image, 1, 199), palette.curve);
    EXPECT_EQ(Pixel(image, 199, 1), palette.curve);
    EXPECT_EQ(Pixel(image, 30, 100), palette.displayGrid);
    EXPECT_EQ(Pixel(image, 30, 30), palette.surface);
}
