// The value gauge in a wxWidgets host: dragging reported to the host as one gesture, fine steps, clamping,
// reset, learn, a lost capture, and its colours drawn to the pixel.

#include "gui/controls/CGuiParamGauge.h"
#include "gui/controls/CGuiShadedBar.h"

#include "gui/GuiEventLoop.h"
#include "gui/controls/ControlsTestSupport.h"

using namespace controlstest;

namespace
{
// Except in the last test, mouse input here is a wxMouseEvent passed straight to OnMouse, so it
// needs neither a pointer nor an event loop. The recorded host calls pile up within a test, so one
// that checks a second gesture has to clear the list first.
class CGuiParamGaugeTest : public CControlsTest
{
protected:
    // The gauge becomes a child of m_window, which destroys it along with itself, so no test
    // deletes it. The default size is also the one the pixel tests pass to CGuiShadedBar; change
    // both together.
    CGuiParamGauge* MakeGauge(CParameter* parameter, const wxSize& size = wxSize(46, 11))
    {
        return new CGuiParamGauge(m_window, parameter, wxPoint(10, 10), size);
    }

    // A press at x, moves to each of xs (y unchanged unless given), release at the last one.
    void Drag(CGuiParamGauge& gauge, int x, const std::vector<wxPoint>& moves, int modifiers = 0)
    {
        // Row 5 is the middle of a gauge 11 pixels high. A move that also has y = 5 is therefore
        // purely horizontal.
        wxMouseEvent down = Mouse(wxEVT_LEFT_DOWN, x, 5, modifiers);
        gauge.OnMouse(down);
        for (const wxPoint& to : moves)
        {
            wxMouseEvent move = Mouse(wxEVT_MOTION, to.x, to.y, modifiers);
            gauge.OnMouse(move);
        }
        // Without moves the release comes at the press point, which makes the call a plain click.
        // The Control and Alt tests use it that way.
        const wxPoint last = moves.empty() ? wxPoint(x, 5) : moves.back();
        wxMouseEvent up = Mouse(wxEVT_LEFT_UP, last.x, last.y, modifiers);
        gauge.OnMouse(up);
    }
};
} // namespace

TEST_F(CGuiParamGaugeTest, ADragIsOneHostGestureOfHalfAStepPerPixelAndShiftGivesTheFineStep)
{
    CParameter* parameter = HostFloatParameter();
    ASSERT_NE(parameter, nullptr);
    const int index = parameter->GetAutomatableIndex();
    // The exact list of calls compared below starts with Begin, so this set-up write must not
    // reach the host as an Automate.
    parameter->SetNormalisedValue(0.2f);
    CGuiParamGauge* gauge = MakeGauge(parameter);

    // One pixel is 1/200 of the range: 50 pixels take 0.2 to 0.45 and the next 50 take it to 0.7.
    // Each motion gives one Automate, and a single Begin and End enclose both.
    Drag(*gauge, 5, {{55, 5}, {105, 5}});
    EXPECT_NEAR(parameter->GetNormalisedValue(), 0.7f, 1e-4f);
    EXPECT_EQ(HostCalls(), (std::vector<HostCall>{Begin(index), Automate(index, 0.45f), Automate(index, 0.7f),
                                                  End(index)}));
    EXPECT_FALSE(gauge->IsDragging());
    EXPECT_FALSE(gauge->IsHostEditOpen());

    HostCalls().clear();
    Drag(*gauge, 5, {{65, 5}}, wxMOD_SHIFT); // 60 pixels of 1/600
    // The second drag goes on from 0.7, and 60/600 adds 0.1. At the normal step the same 60 pixels
    // would add 0.3 and run into the upper end.
    EXPECT_NEAR(parameter->GetNormalisedValue(), 0.8f, 1e-4f);
    EXPECT_EQ(HostCalls(), (std::vector<HostCall>{Begin(index), Automate(index, 0.8f), End(index)}));
}

TEST_F(CGuiParamGaugeTest, UpCountsAsRightAndTheEndsClampSoThatAReversalActsAtOnce)
{
    CParameter* parameter = HostFloatParameter();
    ASSERT_NE(parameter, nullptr);
    parameter->SetNormalisedValue(0.5f);
    CGuiParamGauge* gauge = MakeGauge(parameter);
    // Window y grows downwards, so going from 5 to -5 is 10 pixels up. Both directions add
    // together: 20 pixels of 1/200 take 0.5 to 0.6.
    Drag(*gauge, 5, {{15, -5}}); // 10 right and 10 up
    EXPECT_NEAR(parameter->GetNormalisedValue(), 0.6f, 1e-4f);

    // 300 pixels would take 0.6 to 2.1, which is held at 1.0, and 10 pixels back give 0.95. If the
    // overshoot were kept, the way back would start from 2.1 and the value would still stand at
    // 1.0.
    Drag(*gauge, 5, {{305, 5}, {295, 5}}); // far beyond the top end, then 10 back
    EXPECT_NEAR(parameter->GetNormalisedValue(), 0.95f, 1e-4f);
    // The same at the lower end: 500 pixels to the left are held at 0, then 10 to the right give
    // 0.05.
    Drag(*gauge, 5, {{-495, 5}, {-485, 5}});
    EXPECT_NEAR(parameter->GetNormalisedValue(), 0.05f, 1e-4f);
}

TEST_F(CGuiParamGaugeTest, ControlClickSendsTheDefaultOnceBetweenBeginAndEndAndAltClickShowsLearn)
{
    CParameter* parameter = HostFloatParameter();
    ASSERT_NE(parameter, nullptr);
    const int index = parameter->GetAutomatableIndex();
    // Starting from the maximum makes the reset a visible change for a parameter whose default
    // lies below it.
    parameter->SetValue(parameter->GetMaximum());
    CGuiParamGauge* gauge = MakeGauge(parameter);

    Drag(*gauge, 5, {}, wxMOD_CONTROL);
    // The host is sent normalised values while GetDefault answers in the parameter's own units,
    // hence the conversion before the comparison.
    const float normalisedDefault = parameter->ValueToNormalised(parameter->GetDefault());
    EXPECT_EQ(HostCalls(),
              (std::vector<HostCall>{Begin(index), Automate(index, normalisedDefault), End(index)}));
    EXPECT_FLOAT_EQ(parameter->GetValue(), parameter->GetDefault());

    HostCalls().clear();
    Drag(*gauge, 5, {}, wxMOD_ALT);
    // An Alt-click still opens and closes a host gesture, but with no Automate in between:
    // learning leaves the value alone.
    EXPECT_EQ(HostCalls(), (std::vector<HostCall>{Begin(index), End(index)}));
    EXPECT_EQ(gauge->GetMidiState(), PAR_STATE_LEARNING);
    EXPECT_EQ(gauge->GetText(), "learn");
    Drag(*gauge, 5, {}, wxMOD_ALT); // and off again
    EXPECT_EQ(gauge->GetMidiState(), 0);
}

TEST_F(CGuiParamGaugeTest, ALostCaptureOrAClosedWindowEndsTheDragAndTheHostGesture)
{
    CParameter* parameter = HostFloatParameter();
    ASSERT_NE(parameter, nullptr);
    const int index = parameter->GetAutomatableIndex();
    parameter->SetNormalisedValue(0.5f);
    CGuiParamGauge* gauge = MakeGauge(parameter);
    // The events are sent one by one instead of through Drag, because the drag must still be open
    // when the capture is lost.
    wxMouseEvent down = Mouse(wxEVT_LEFT_DOWN, 5, 5);
    gauge->OnMouse(down);
    wxMouseEvent move = Mouse(wxEVT_MOTION, 25, 5);
    gauge->OnMouse(move);
    wxMouseCaptureLostEvent lost(gauge->wxControl::GetId());
    gauge->OnCaptureLost(lost);
    EXPECT_FALSE(gauge->IsDragging());
    // 20 pixels of 1/200 take 0.5 to 0.6. No button-up has been sent yet, so the End comes from
    // the lost capture alone.
    EXPECT_EQ(HostCalls(), (std::vector<HostCall>{Begin(index), Automate(index, 0.6f), End(index)}));
    // Movement after the loss changes nothing and a late button-up sends no second end.
    gauge->OnMouse(move);
    wxMouseEvent up = Mouse(wxEVT_LEFT_UP, 25, 5);
    gauge->OnMouse(up);
    EXPECT_EQ(HostCalls().size(), 3u);

    // A window closed in the middle of a drag closes the gesture as well.
    HostCalls().clear();
    // The press event from above serves again to open a second gesture. There is no motion, so no
    // Automate is expected.
    gauge->OnMouse(down);
    // Destroying the parent takes the gauge with it. Neither pointer may be used after this line,
    // and only the recorded calls are looked at.
    m_window->Destroy();
    EXPECT_EQ(HostCalls(), (std::vector<HostCall>{Begin(index), End(index)}));
}

TEST_F(CGuiParamGaugeTest, AParameterWithoutHostIndexIsSetDirectlyAndBracketsNothing)
{
    CGuiParamGauge* gauge = MakeGauge(m_module.m_pFloat);
    m_module.m_pFloat->SetValue(0.0f);
    // The step is the same as for a host parameter: 20 pixels of 1/200 take 0.0 to 0.1.
    Drag(*gauge, 5, {{25, 5}});
    EXPECT_NEAR(m_module.m_pFloat->GetValue(), 0.1f, 1e-5f);
    Drag(*gauge, 5, {}, wxMOD_CONTROL);
    // 0.25 is the default CTestModule gives this parameter.
    EXPECT_FLOAT_EQ(m_module.m_pFloat->GetValue(), 0.25f);
    EXPECT_TRUE(HostCalls().empty());
}

TEST_F(CGuiParamGaugeTest, AGaugeWithoutParameterIgnoresTheMouseAndShowsNoText)
{
    // A null parameter is a permitted state of the gauge: it takes a whole drag without effect and
    // has an empty text and a bar of length 0.
    CGuiParamGauge* gauge = MakeGauge(nullptr);
    Drag(*gauge, 5, {{45, 5}});
    EXPECT_TRUE(HostCalls().empty());
    EXPECT_EQ(gauge->GetText(), "");
    EXPECT_EQ(gauge->GetBarLength(), 0);
}

TEST_F(CGuiParamGaugeTest, TheBarsRowsThePaleRemainderAndTheEdgesLandOnThePixel)
{
    CGuiParamGauge* gauge = MakeGauge(m_module.m_pFloat);
    // A second bar of the gauge's size supplies the shading factor of each row, so the test
    // follows the shading instead of repeating its numbers.
    const CGuiShadedBar bar(46, 11);
    const wxColour colour = Palette(CGuiShadedBar::kColourPlain);
    const wxColour pale = LightenColour(colour, CGuiShadedBar::kRemainderLightening);
    // Probed left and right of the centred text.
    m_module.m_pFloat->SetValue(0.5f);
    // Half of 46 pixels. The probes below rely on it: x = 3 lies in the filled part and x = 43 in
    // the remainder.
    ASSERT_EQ(gauge->GetBarLength(), 23);
    wxImage image = Render(*gauge);
    // Rows 0 and 10 are the edges, which have their own factor and are checked after the loop.
    for (int row = 1; row < 10; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(Pixel(image, 3, row), LightenColour(colour, bar.GetRowFactor(row)));
        EXPECT_EQ(Pixel(image, 43, row), LightenColour(pale, bar.GetRowFactor(row)));
    }
    EXPECT_EQ(Pixel(image, 0, 5), LightenColour(colour, 0.35)); // the left edge
    EXPECT_EQ(Pixel(image, 0, 0), kBackground);                 // rounded corners
    EXPECT_EQ(Pixel(image, 45, 10), kBackground);
    EXPECT_EQ(Pixel(image, 44, 10), LightenColour(pale, 0.35));
    EXPECT_GT(CountPixelsNear(image, Palette(11)), 0); // the value's text

    // 46 * 0.1 is 4.6, of which 4 whole pixels are filled: x = 3 is the last coloured one and x =
    // 4 the first pale one.
    m_module.m_pFloat->SetValue(0.1f); // 4 pixels: where the bar ends
    image = Render(*gauge);
    EXPECT_EQ(Pixel(image, 3, 3), LightenColour(colour, bar.GetRowFactor(3)));
    EXPECT_EQ(Pixel(image, 4, 3), LightenColour(pale, bar.GetRowFactor(3)));
}

TEST_F(CGuiParamGaugeTest, ADisabledGaugeIsGreyWithTheDisabledTextAndLearnUsesTheMidiColour)
{
    // At the full value the bar covers the whole width, so the probes at x = 3 and at x = 43 both
    // meet the bar colour and not its pale remainder.
    m_module.m_pFloat->SetValue(1.0f);
    CGuiParamGauge* gauge = MakeGauge(m_module.m_pFloat);
    const double factor = CGuiShadedBar(46, 11).GetRowFactor(5);
    m_module.m_pFloat->SetEnabled(false);
    wxImage image = Render(*gauge);
    EXPECT_EQ(Pixel(image, 3, 5), LightenColour(Palette(CGuiShadedBar::kColourDisabled), factor));
    // Antialiased text blends into the bar, so the two text colours are compared by count and not
    // by absence. The tolerance of 8 in place of 40 keeps blended pixels from counting for both.
    EXPECT_GT(CountPixelsNear(image, Palette(10), 8), CountPixelsNear(image, Palette(11), 8));

    m_module.m_pFloat->SetEnabled(true);
    m_module.m_pFloat->ToggleMidiLearn();
    image = Render(*gauge);
    EXPECT_EQ(Pixel(image, 3, 5), LightenColour(Palette(CGuiShadedBar::kColourMidi), factor));
    // Learning is switched off again first, so that the MIDI colour has no part in the last check.
    m_module.m_pFloat->ToggleMidiLearn();
    m_module.m_pFloat->SetModulated(true);
    image = Render(*gauge);
    EXPECT_EQ(Pixel(image, 43, 5), LightenColour(Palette(CGuiShadedBar::kColourModulated), factor));
}

TEST_F(CGuiParamGaugeTest, ABoundControllerDrawsTheTriangleInTheTextColour)
{
    CGuiParamGauge* gauge = MakeGauge(m_module.m_pFloat, wxSize(46, 11));
    // Without the bar the triangle stands on the plain background, and its outline can be compared
    // exactly.
    gauge->SetTextOnly(true);
    m_module.m_pFloat->SetMidiController(7);
    m_module.m_pFloat->UpdateControlState();
    const wxImage image = Render(*gauge);
    const wxColour text = Palette(11);
    const int c = 11 / 2;
    // The edges run from the tip at (5, 5) to (2, 2) and (2, 8), so the triangle points right. The
    // third probe lies one row below the lower edge and must be empty.
    for (int step = 0; step < 4; ++step)
    {
        EXPECT_EQ(Pixel(image, 5 - step, c - step), text) << step;
        EXPECT_EQ(Pixel(image, 5 - step, c + step), text) << step;
        EXPECT_EQ(Pixel(image, 5 - step, c + step + 1), kBackground) << step;
    }
    EXPECT_EQ(Pixel(image, 6, c), kBackground);
}

TEST_F(CGuiParamGaugeTest, ARealPointerDraggedAHundredPixelsRightMovesAHostParameterByAHalf)
{
    CParameter* parameter = HostFloatParameter();
    ASSERT_NE(parameter, nullptr);
    const int index = parameter->GetAutomatableIndex();
    parameter->SetNormalisedValue(0.25f);
    CGuiParamGauge* gauge = MakeGauge(parameter);
    guitest::RunEventLoop(200); // mapped and painted
    const wxPoint start = gauge->ClientToScreen(wxPoint(20, 5));

    // The pointer through the X server's test extension: a real press, capture, motion and release.
    guitest::RealInput pointer;
    pointer.MoveTo(start);
    pointer.Press();
    // Four moves of 25 pixels make 100, which at 1/200 each take 0.25 to 0.75.
    for (int step = 1; step <= 4; ++step)
        pointer.MoveTo(start + wxPoint(25 * step, 0));
    pointer.Release();

    EXPECT_NEAR(parameter->GetNormalisedValue(), 0.75f, 1e-4f);
    // How many motion events the toolkit delivers is not fixed, so only the first call and the
    // last two are compared. The size check also guards the index size() - 2 below.
    ASSERT_GE(HostCalls().size(), 3u);
    EXPECT_EQ(HostCalls().front(), Begin(index));
    EXPECT_EQ(HostCalls().back(), End(index));
    EXPECT_EQ(HostCalls()[HostCalls().size() - 2], Automate(index, 0.75f));
    EXPECT_FALSE(gauge->IsDragging());
}
