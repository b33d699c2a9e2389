// Bitmap buttons, the buddy wedge and the copy/paste bar: frame strips, clicks acting on press or on release
// (through real mouse input), resets that reach the engine, the wedge's colours and direction, the bar's
// button positions.

#include "gui/controls/buttons/CGuiParamButton.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/CEffectMgr.h"
#include "gui/controls/buttons/CGuiCopyPasteBar.h"
#include "gui/controls/buttons/CGuiParamButtonBuddy.h"
#include "gui/env/CGuiDialogSink.h"
#include "gui/env/CGuiUiServices.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/resources/GuiResourceTables.h"

#include "gui/controls/ControlTestFixture.h"

#include <unistd.h>
#include <wx/mstream.h>

#include <filesystem>

using controltest::ControlTest;
using controltest::EventRecorder;
using controltest::HeardValues;
using controltest::PixelOf;

namespace
{
// The button sends this id as the value of its events, which is how the tests recognise them.
constexpr int kButtonId = 7;
// 9 by 27: three 9-pixel frames (tilde, plus, minus).
constexpr const char* kThreeFrameBitmap = "ModulButtonPlusMinus";
// Frames lie one below the other in the strip, so frame f starts at row 9 * f.
constexpr int kFrameSize = 9;
const wxColour kTint(255, 0, 255);

// Reads the bitmap straight from the resource table, as a reference that does not pass through the
// button's own drawing. An unknown name gives an invalid image, so callers check IsOk.
wxImage EmbeddedImage(const char* name)
{
    const BinaryResourceTable table = GetEditorResourceTable();
    const BinaryResourceEntry* entry = FindBinaryResource(table.pEntries, table.count, name);
    if (entry == nullptr)
        return wxImage();
    // The stream reads the table's bytes in place. The type is left open, so the installed image
    // handlers recognise the format.
    wxMemoryInputStream stream(entry->pData, entry->size);
    return wxImage(stream, wxBITMAP_TYPE_ANY);
}

// Whether the button, painted tinted, shows exactly the inked pixels of frame `frame` of the strip.
::testing::AssertionResult ShowsFrame(CGuiParamButton& button, const wxImage& strip, int frame)
{
    // The button must already have been given the tint for its state, or no pixel will match
    // kTint.
    const wxImage painted =
        controltest::PaintToImage(button.GetClientSize(), [&](wxDC& dc) { button.Paint(dc); });
    for (int y = 0; y < kFrameSize; ++y)
        for (int x = 0; x < kFrameSize; ++x)
        {
            // Row 4 of frame 2, for example, is row 22 of the strip.
            const int sy = frame * kFrameSize + y;
            // Pure white is the empty part of the strip and any other colour is ink.
            const bool inked =
                strip.GetRed(x, sy) != 255 || strip.GetGreen(x, sy) != 255 || strip.GetBlue(x, sy) != 255;
            // Compares both ways: ink that was not painted fails just as tint where the strip is
            // white does. The first difference ends the check and is named in the message.
            if (inked != (PixelOf(painted, x, y) == kTint))
                return ::testing::AssertionFailure() << "frame " << frame << " differs at " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

class CGuiParamButtonTest : public ControlTest
{
};
} // namespace

TEST(CGuiParamButtonFrames, TheNextFrameWrapsAfterTheLast)
{
    // A single frame follows itself, and an index already beyond the last frame leads to 0 as
    // well, never outside the strip.
    const struct
    {
        int index, count, next;
    } cases[] = {{0, 3, 1}, {1, 3, 2}, {2, 3, 0}, {0, 1, 0}, {1, 2, 0}, {5, 3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CGuiParamButton::NextFrameIndex(c.index, c.count), c.next) << c.index << "/" << c.count;
}

TEST(CGuiParamButtonBuddyShape, TheWedgeNarrowsEvenlyToItsMiddlePixels)
{
    const struct
    {
        int line, length, breadth, first, last;
    } cases[] = {
        {0, 8, 12, 0, 11}, {7, 8, 12, 5, 6}, {3, 8, 12, 2, 9}, // even breadth: two middle pixels
        {0, 5, 9, 0, 8},   {4, 5, 9, 4, 4},                    // odd breadth: one
        {0, 1, 6, 0, 5},                                       // a single line is the full breadth
    };
    for (const auto& c : cases)
    {
        const CGuiParamButtonBuddy::Span span = CGuiParamButtonBuddy::WedgeSpan(c.line, c.length, c.breadth);
        EXPECT_EQ(span.first, c.first) << c.line << "/" << c.length << "/" << c.breadth;
        EXPECT_EQ(span.last, c.last) << c.line << "/" << c.length << "/" << c.breadth;
    }
}

TEST(CGuiCopyPasteBarPlaces, ButtonsStandInMaskOrderTwentyPixelsApart)
{
    using Bar = CGuiCopyPasteBar;
    // Right aligned: the row ends at the position (the top right corner of a 300-pixel window: 298).
    auto places = Bar::PlaceButtons(Bar::kCopyBit | Bar::kPasteBit, wxPoint(298, 2), false);
    // A button is 17 pixels wide. The last one starts at 298 - 17 = 281 and the one before it 20
    // further left, at 261, which leaves a gap of 3. The size is asserted because the lines below
    // index the result.
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].id, Bar::kCopy);
    EXPECT_EQ(places[0].position, wxPoint(261, 2));
    EXPECT_EQ(places[1].id, Bar::kPaste);
    EXPECT_EQ(places[1].position, wxPoint(281, 2));

    // Left aligned, the row starts at the position itself: 5, 25, 45 and 65.
    places = Bar::PlaceButtons(Bar::kAllButtons, wxPoint(5, 4), true);
    const int ids[] = {Bar::kRead, Bar::kWrite, Bar::kCopy, Bar::kPaste};
    const char* bitmaps[] = {"ButtonRead", "ButtonWrite", "ButtonCopy", "ButtonPaste"};
    ASSERT_EQ(places.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(places[i].id, ids[i]);
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(places[i].bitmapName, bitmaps[i]);
        EXPECT_EQ(places[i].position, wxPoint(5 + 20 * i, 4));
    }

    EXPECT_TRUE(Bar::PlaceButtons(0, wxPoint(298, 2), false).empty());
}

TEST_F(CGuiParamButtonTest, TheCopyPasteBarBuildsItsButtonsInTheTopRightCornerAndReportsTheirValues)
{
    // The bar gets a window of its own with a known width of 300, from which the corner position
    // 298 follows.
    auto* window =
        new CGuiWindow(Window(), "Bar", wxPoint(10, 10), wxSize(300, 100), false, nullptr, nullptr);
    EventRecorder recorder;
    CGuiCopyPasteBar bar(CGuiCopyPasteBar::kCopyBit | CGuiCopyPasteBar::kPasteBit, &recorder);
    const std::vector<CGuiParamButton*> buttons = bar.CreateTopRight(window);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->GetRect(), wxRect(261, 2, 17, 17));
    EXPECT_EQ(buttons[1]->GetRect(), wxRect(281, 2, 17, 17));
    // A mask without bits is permitted and creates no button.
    EXPECT_TRUE(CGuiCopyPasteBar(0, &recorder).CreateTopRight(window).empty());
    // The click below is a real one, so the new buttons must be on the screen before the pointer
    // goes there.
    Settle();

    ClickAt(buttons[1], wxPoint(8, 8));
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].event, kEventLeftButton);
    // The value sent is the id of the button within the bar and not its bit in the mask.
    EXPECT_EQ(recorder.events[0].value, CGuiCopyPasteBar::kPaste);
}

TEST_F(CGuiParamButtonTest, AThreeFrameButtonCyclesItsFramesAndControlClickOnPressReturnsToTheFirst)
{
    const wxImage strip = EmbeddedImage(kThreeFrameBitmap);
    ASSERT_TRUE(strip.IsOk());
    EventRecorder recorder;
    auto* button =
        new CGuiParamButton(Window(), nullptr, wxPoint(30, 30), kThreeFrameBitmap, kButtonId, &recorder);
    // Without a parameter there is no list to take the number of frames from, so it is set by
    // hand. The button is then as high as one frame: 27 / 3 = 9.
    button->SetFrameCount(3);
    button->SetStateColours(CGuiParamButton::kNoTint, CGuiParamButton::kNoTint);
    EXPECT_EQ(button->GetClientSize(), wxSize(kFrameSize, kFrameSize));
    Settle();

    // Act on release (the default): each click moves one frame on, wrapping.
    int expected[] = {1, 2, 0, 1};
    for (int frame : expected)
    {
        ClickAt(button, wxPoint(4, 4));
        EXPECT_EQ(button->GetFrameIndex(), frame);
    }
    EXPECT_EQ(recorder.Count(kEventLeftButton), 4);
    for (const EventRecorder::Event& event : recorder.events)
        EXPECT_EQ(event.value, kButtonId);

    // What is drawn is that frame of the strip: the silhouette in a tint shows exactly its inked pixels.
    // Palette 1 (which the framework leaves unused) as the tint.
    SetPaletteColour(1, kTint);
    button->SetActOnPress(true);
    // Both state colours get the tint, so the frame is painted in it whichever of the two applies.
    button->SetStateColours(1, 1);
    for (int frame = 0; frame < 3; ++frame)
    {
        button->SetFrameIndex(frame);
        EXPECT_TRUE(ShowsFrame(*button, strip, frame));
    }

    // Acting on press: a plain click steps, a Control-click goes back to the first frame.
    button->SetFrameIndex(1);
    ClickAt(button, wxPoint(4, 4));
    EXPECT_EQ(button->GetFrameIndex(), 2);
    ClickAt(button, wxPoint(4, 4), WXK_CONTROL);
    EXPECT_EQ(button->GetFrameIndex(), 0);
    // Four clicks from the first part and two from this one. Setting the frame by SetFrameIndex
    // sends nothing, or the count would be higher.
    EXPECT_EQ(recorder.Count(kEventLeftButton), 6);
}

TEST_F(CGuiParamButtonTest, ReleasingOutsideAnActOnReleaseButtonSendsNothingAndLeavesTheValue)
{
    CParameter* parameter = MakeListParameter(1, {0, 1});
    EventRecorder recorder;
    auto* button =
        new CGuiParamButton(Window(), parameter, wxPoint(40, 40), "ButtonSwitchOn", kButtonId, &recorder);
    EXPECT_EQ(button->GetFrameCount(), 2); // one frame per list entry
    EXPECT_EQ(button->GetClientSize(), wxSize(11, 11));
    Settle();

    // The press, the moves and the release are made one by one, so that the pressed state can be
    // checked between them. Each call returns once the toolkit has delivered the input.
    MoveTo(button, wxPoint(5, 5));
    Press();
    EXPECT_TRUE(button->IsPressed());
    // The button is 11 pixels wide, so x = 30 is outside. It still hears of the pointer there
    // because the press has captured the mouse.
    MoveTo(button, wxPoint(30, 5)); // dragged out: the face no longer shows pressed
    EXPECT_FALSE(button->IsPressed());
    MoveTo(button, wxPoint(5, 5)); // and back in: pressed again
    EXPECT_TRUE(button->IsPressed());
    // This time the pointer leaves at the bottom, and the release outside has to cancel the click.
    MoveTo(button, wxPoint(5, 40));
    Release();
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(parameter->GetValue(), 0.0f);
    // A capture kept after the release would go on sending the mouse to this button, and the click
    // below would not be a fresh one.
    EXPECT_FALSE(button->HasCapture());

    ClickAt(button, wxPoint(5, 5)); // a click that ends inside steps the list
    EXPECT_EQ(parameter->GetValue(), 1.0f);
    EXPECT_EQ(button->GetShownFrame(), 1);
    EXPECT_EQ(recorder.Count(kEventLeftButton), 1);
}

TEST_F(CGuiParamButtonTest, ControlClickOnAnActOnPressButtonResetsThroughTheValuePathTheEngineHears)
{
    // The value ids differ from the positions 0, 1 and 2, so a mix-up of value and frame shows.
    // The first id, 10, is also the default.
    CParameter* parameter = MakeListParameter(2, {10, 20, 30});
    HeardValues engine;
    parameter->AddValueListener(&engine, 0);
    EventRecorder recorder;
    auto* button =
        new CGuiParamButton(Window(), parameter, wxPoint(40, 40), kThreeFrameBitmap, kButtonId, &recorder);
    button->SetActOnPress(true);
    Settle();

    // Two clicks step from 10 over 20 to 30, which is frame 2.
    ClickAt(button, wxPoint(4, 4));
    ClickAt(button, wxPoint(4, 4));
    EXPECT_EQ(parameter->GetValue(), 30.0f);
    EXPECT_EQ(button->GetShownFrame(), 2);
    // A controller is bound so that the reset can be seen to remove the binding along with the
    // value.
    parameter->SetMidiController(7);
    // Drops the values heard while stepping, so that whatever is found below comes from the
    // Control-click.
    engine.values.clear();

    ClickAt(button, wxPoint(4, 4), WXK_CONTROL);
    EXPECT_EQ(parameter->GetValue(), 10.0f);
    EXPECT_EQ(parameter->GetMidiController(), PAR_MIDI_NONE);
    ASSERT_FALSE(engine.values.empty());
    // Only the last value heard is compared; how often the engine is told on the way is left open.
    EXPECT_EQ(engine.values.back(), 10.0f);
    EXPECT_EQ(button->GetShownFrame(), 0);
    // The reset is reported as a button event too: two steps and one reset make three.
    EXPECT_EQ(recorder.Count(kEventLeftButton), 3);
}

TEST_F(CGuiParamButtonTest, TheBuddyWedgePointsTowardsTheFollowerInTheColourOfTheLink)
{
    CParameter* link = MakeListParameter(3, {0, 1}, "Link");
    // Both wedges share one parameter and differ only in place and size. The direction thus
    // follows from the shape: wider than high points down, higher than wide points right.
    auto* wide = new CGuiParamButtonBuddy(Window(), link, wxPoint(40, 40), wxSize(12, 8), 0, nullptr);
    auto* tall = new CGuiParamButtonBuddy(Window(), link, wxPoint(60, 40), wxSize(8, 12), 0, nullptr);
    const CGuiColorTable* table = m_env.GetColorTable();
    const wxColour on = table->GetColour(CGuiParamButtonBuddy::kOnColour);
    const wxColour off = table->GetColour(CGuiParamButtonBuddy::kOffColour);
    auto paint = [](CGuiParamButtonBuddy* button)
    { return controltest::PaintToImage(button->GetClientSize(), [&](wxDC& dc) { button->Paint(dc); }); };

    // A probe inside the wedge must have the link's colour and one outside must not. The outer
    // probes beside the tip sit directly next to its two middle pixels, so a wedge one pixel too
    // broad fails.
    struct Probe
    {
        int x, y;
        bool inWedge;
    };
    // Down: the top row is full, the bottom row only its two middle pixels.
    const Probe downProbes[] = {{0, 0, true},  {11, 0, true},  {5, 7, true},  {6, 7, true},
                                {0, 7, false}, {11, 7, false}, {4, 7, false}, {7, 7, false}};
    // Right: the left column is full, the right column only its two middle pixels.
    const Probe rightProbes[] = {{0, 0, true},  {0, 11, true},  {7, 5, true},  {7, 6, true},
                                 {7, 0, false}, {7, 11, false}, {7, 4, false}, {7, 7, false}};
    for (float value : {0.0f, 1.0f})
    {
        // The painting follows with no event loop in between, so the colour has to come from the
        // value the link has at that moment.
        link->SetValue(value);
        const wxColour expected = value > 0.5f ? on : off;
        const wxImage down = paint(wide);
        for (const Probe& p : downProbes)
            EXPECT_EQ(PixelOf(down, p.x, p.y) == expected, p.inWedge) << "down " << p.x << "," << p.y;
        const wxImage right = paint(tall);
        for (const Probe& p : rightProbes)
            EXPECT_EQ(PixelOf(right, p.x, p.y) == expected, p.inWedge) << "right " << p.x << "," << p.y;
    }

    // A click toggles the link.
    link->SetValue(0.0f);
    Settle();
    // The point lies inside the wedge: row 2 of 8 is inset by about one pixel on either side.
    ClickAt(wide, wxPoint(6, 2));
    EXPECT_EQ(link->GetValue(), 1.0f);
    ClickAt(wide, wxPoint(6, 2));
    EXPECT_EQ(link->GetValue(), 0.0f);
}

namespace
{
// Answers every file dialog with one path and keeps the messages shown.
class AnswerFile : public CGuiDialogSink
{
public:
    explicit AnswerFile(std::string path) : m_path(std::move(path)) {}
    void ShowMessage(const std::string& text, const std::string&, int) override { messages.push_back(text); }
    // Returning true means that a file was chosen. Saving and opening get the same path, so a read
    // finds what the write before it stored.
    bool ChooseFile(bool, const std::string&, const std::string&, const std::string&, const std::string&,
                    std::string& path) override
    {
        ++dialogs;
        path = m_path;
        return true;
    }
    std::vector<std::string> messages;
    int dialogs = 0;

private:
    std::string m_path;
};

// A float parameter that the effect's data files carry.
CParameter* StoredFloatParameter(CEffect& effect)
{
    // The parameter must be of a float kind, stored with the program, and part of the effect's
    // layout. Null means that the effect has none, and the caller asserts on it.
    for (int i = 0; i < effect.GetParameterCount(); ++i)
    {
        CParameter* parameter = effect.GetParameter(i);
        const bool isFloat =
            parameter->GetKind() == PAR_KIND_FLOAT || parameter->GetKind() == PAR_KIND_SMOOTHED;
        if (isFloat && parameter->GetStorageClass() == PAR_STORE_PROGRAM &&
            effect.IsInLayout(parameter->GetId()))
            return parameter;
    }
    return nullptr;
}
} // namespace

TEST_F(CGuiParamButtonTest, TheBarsWriteAndReadButtonsRunTheModulesDataFilesThroughTheDialogSink)
{
    CEffect* effect = m_plugIn->GetEffectSlot(0)->GetEffects().front();
    CParameter* parameter = StoredFloatParameter(*effect);
    ASSERT_NE(parameter, nullptr);
    // The process id in the name keeps test runs going on at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("virmol-bar-" + std::to_string(getpid()) + ".vmd"))
            .string();
    auto sink = std::make_unique<AnswerFile>(path);
    // The plain pointer is taken before the sink is moved into the UI services. It is only for
    // reading the counts and must not be used once the services let go of the sink.
    AnswerFile* dialogs = sink.get();
    m_env.GetUiServices()->SetDialogSink(std::move(sink));

    // The effect itself is passed as the receiver of the button events, so a click runs its own
    // reading and writing with no recorder in between.
    CGuiCopyPasteBar bar(CGuiCopyPasteBar::kReadBit | CGuiCopyPasteBar::kWriteBit, effect);
    // The buttons come in mask order and not in the order the bits are written: index 0 reads and
    // index 1 writes.
    const std::vector<CGuiParamButton*> buttons = bar.Create(Window(), wxPoint(100, 100), true);
    ASSERT_EQ(buttons.size(), 2u);
    Settle();
    // A quarter and three quarters of the range are two clearly different values away from the
    // ends; for 0 to 100 they would be 25 and 75.
    const float lowValue =
        parameter->GetMinimum() + 0.25f * (parameter->GetMaximum() - parameter->GetMinimum());
    const float highValue =
        parameter->GetMinimum() + 0.75f * (parameter->GetMaximum() - parameter->GetMinimum());

    parameter->SetValue(lowValue);
    ClickAt(buttons[1], wxPoint(8, 8)); // write
    EXPECT_TRUE(std::filesystem::exists(path));
    // The parameter is moved away from the stored value first, so only a read that takes effect
    // can bring the low value back.
    parameter->SetValue(highValue);
    ClickAt(buttons[0], wxPoint(8, 8)); // read
    EXPECT_FLOAT_EQ(parameter->GetValue(), lowValue);
    // One dialog for the write and one for the read. The empty message list means that neither had
    // anything to report.
    EXPECT_EQ(dialogs->dialogs, 2);
    EXPECT_TRUE(dialogs->messages.empty());
    std::filesystem::remove(path);
}
