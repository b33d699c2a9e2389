// Option menus and curve displays in a wxWidgets host: toggling, popping up through an answering menu sink,
// the reset reaching the engine, the menu following its list, and the curve polled on the editor's timer.

#include "gui/controls/CGuiParamOptionMenu.h"
#include "gui/controls/CGuiCurveDisplayWithMenu.h"
#include "gui/controls/CGuiMenuSink.h"
#include "gui/controls/CGuiShadedBar.h"

#include "gui/GuiEventLoop.h"
#include "gui/controls/ControlsTestSupport.h"

#include <wx/menu.h>

using namespace controlstest;

namespace
{
// Answers a pop-up menu with the item whose label is given (or none) and remembers what it was shown.
class CAnsweringMenuSink : public CGuiAnsweringMenuSink
{
public:
    // The return value is the id of the chosen item. A label that no item carries gives
    // wxNOT_FOUND, passed on as wxID_NONE, which stands for a menu closed without a choice. The
    // labels and the tick describe the latest menu only, while the count of menus shown keeps
    // growing.
    int ShowPopupMenu(wxWindow& /*window*/, wxMenu& menu, const wxPoint& position) override
    {
        ++shown;
        at = position;
        labels.clear();
        checked.clear();
        for (const wxMenuItem* item : menu.GetMenuItems())
        {
            labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText());
            // The checked state has a meaning only for checkable items, so that is asked first.
            // Were several items ticked, the last one would be kept.
            if (item->IsCheckable() && item->IsChecked())
                checked = item->GetItemLabelText();
        }
        const int id = menu.FindItem(answer);
        return id == wxNOT_FOUND ? wxID_NONE : id;
    }
    int shown = 0;
    wxPoint at;
    std::vector<wxString> labels;
    wxString checked;
    wxString answer;
};

// The sink is installed for the whole process, so the fixture takes it out again. The destructor
// body runs before the members are destroyed, so the installed pointer is gone before m_sink is.
class CGuiParamOptionMenuTest : public CControlsTest
{
protected:
    CGuiParamOptionMenuTest() { CGuiMenuSink::Install(&m_sink); }
    ~CGuiParamOptionMenuTest() override { CGuiMenuSink::Install(nullptr); }

    CGuiParamOptionMenu* MakeMenu(CParameter* parameter)
    {
        return new CGuiParamOptionMenu(m_window, parameter, wxPoint(10, 10), wxSize(48, 13));
    }

    // Sends the press alone, without a release: the menu acts on the button going down.
    static void Click(CGuiParamOptionMenu& menu, int modifiers = 0)
    {
        wxMouseEvent down = Mouse(wxEVT_LEFT_DOWN, 4, 4, modifiers);
        menu.OnMouse(down);
    }

    CAnsweringMenuSink m_sink;
};
} // namespace

TEST_F(CGuiParamOptionMenuTest, TwoEntriesToggleOneDoesNothingThreeOrMorePopUpBelowTheControl)
{
    // The list starts at 0, "off", so one click gives 1 and the next goes back to 0, neither with
    // a pop-up.
    CGuiParamOptionMenu* two = MakeMenu(m_module.m_pList2);
    Click(*two);
    EXPECT_FLOAT_EQ(m_module.m_pList2->GetValue(), 1.0f);
    EXPECT_EQ(two->GetText(), "on");
    Click(*two);
    EXPECT_FLOAT_EQ(m_module.m_pList2->GetValue(), 0.0f);

    CGuiParamOptionMenu* one = MakeMenu(m_module.m_pList1);
    Click(*one);
    // 7 is the value of the only entry, so the click leaves nothing to change. The sink's count of
    // 0 covers the clicks on the two-entry list as well.
    EXPECT_FLOAT_EQ(m_module.m_pList1->GetValue(), 7.0f);
    EXPECT_EQ(m_sink.shown, 0);

    CGuiParamOptionMenu* three = MakeMenu(m_module.m_pList3);
    // The list's table has four rows, but the separator does not count as an entry.
    EXPECT_EQ(three->GetEntryCount(), 3);
    EXPECT_EQ(three->GetPosition(), wxPoint(11, 11)); // inset by a pixel
    EXPECT_EQ(three->GetSize(), wxSize(46, 11));
    Click(*three); // closed without a choice (Escape)
    EXPECT_EQ(m_sink.shown, 1);
    // The position is in the control's own coordinates: its left edge, and the first row below its
    // height of 11.
    EXPECT_EQ(m_sink.at, wxPoint(0, 11));
    EXPECT_EQ(m_sink.labels, (std::vector<wxString>{"Sine", "-", "tri", "Saw"})); // long names, else short
    EXPECT_EQ(m_sink.checked, "tri");
    EXPECT_FLOAT_EQ(m_module.m_pList3->GetValue(), 1.0f);
}

TEST_F(CGuiParamOptionMenuTest, ChoosingAnItemSetsTheValueTheEngineHearsAndTicksIt)
{
    CountingValueListener listener;
    m_module.m_pList3->AddValueListener(&listener, 0);
    CGuiParamOptionMenu* menu = MakeMenu(m_module.m_pList3);
    // The sink looks for the label the menu shows, the long name "Saw", while the control itself
    // shows the short one, "saw".
    m_sink.answer = "Saw";
    Click(*menu);
    EXPECT_FLOAT_EQ(m_module.m_pList3->GetValue(), 2.0f);
    // One choice must reach the engine exactly once; a value set twice on the way would show here.
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FLOAT_EQ(listener.last, 2.0f);
    EXPECT_EQ(menu->GetTickedValue(), 2);
    EXPECT_EQ(menu->GetText(), "saw");
    EXPECT_EQ(menu->GetBarLength(), 46); // the last of three entries: full
}

TEST_F(CGuiParamOptionMenuTest, ControlClickResetsThroughTheValuePathSoTheEngineAndTheMenuAgree)
{
    CountingValueListener listener;
    m_module.m_pList3->AddValueListener(&listener, 0);
    m_module.m_pList3->SetValue(2.0f);
    // The SetValue above was only set-up, so what the listener heard of it is dropped before the
    // click.
    listener.calls = 0;
    CGuiParamOptionMenu* menu = MakeMenu(m_module.m_pList3);
    Click(*menu, wxMOD_CONTROL);
    EXPECT_EQ(m_sink.shown, 0);
    EXPECT_FLOAT_EQ(m_module.m_pList3->GetValue(), 1.0f);
    // The reset takes the same path as a choice from the menu. A control that only changed its own
    // tick would leave the count at 0.
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FLOAT_EQ(listener.last, 1.0f);
    EXPECT_EQ(menu->GetTickedValue(), 1);
    // The bar shows the position in the list: entry 1 on a scale of 0 to 2 is half of 46 pixels.
    // The last entry, 2 of 2, fills it.
    EXPECT_EQ(menu->GetBarLength(), 23);
}

TEST_F(CGuiParamOptionMenuTest, ANewValueListRebuildsTheMenuAValueWithoutItemTicksNothing)
{
    CGuiParamOptionMenu* menu = MakeMenu(m_module.m_pList3);
    CParamOptionList list;
    list.Add(5, "five", "");
    list.Add(6, "six", "");
    // The current value 1 is in neither new entry, so nothing is ticked until the value becomes 6.
    // The menu was made before the new list, so it has to follow the parameter.
    m_module.m_pList3->SetValueList(list, false);
    EXPECT_EQ(menu->GetEntryCount(), 2);
    EXPECT_EQ(menu->GetTickedValue(), -1);
    m_module.m_pList3->SetValue(6.0f);
    EXPECT_EQ(menu->GetTickedValue(), 6);
}

TEST_F(CGuiParamOptionMenuTest, TheArrowSitsAtTheRightOnlyForThreeOrMoreEntries)
{
    CGuiParamOptionMenu* three = MakeMenu(m_module.m_pList3);
    three->SetNoBar(true);
    const wxImage image = Render(*three);
    const wxColour text = Palette(11);
    const int w = 46;
    const int c = 11 / 2;
    // The arrow points down: its tip is at (42, 6), the row above spans 41 to 43 and the row above
    // that 40 to 44. The neighbouring pixels tested, x = 41 beside the tip and x = 45 beside the
    // top row, stay empty.
    EXPECT_EQ(Pixel(image, w - 4, c + 1), text);
    EXPECT_EQ(Pixel(image, w - 5, c + 1), kBackground);
    EXPECT_EQ(Pixel(image, w - 5, c), text);
    EXPECT_EQ(Pixel(image, w - 3, c), text);
    EXPECT_EQ(Pixel(image, w - 6, c - 1), text);
    EXPECT_EQ(Pixel(image, w - 2, c - 1), text);
    EXPECT_EQ(Pixel(image, w - 1, c - 1), kBackground);

    CGuiParamOptionMenu* two = MakeMenu(m_module.m_pList2);
    two->SetNoBar(true);
    // A list of two toggles and opens no menu, so the pixel where the tip would be is background.
    EXPECT_EQ(Pixel(Render(*two), w - 4, c + 1), kBackground);
}

TEST_F(CGuiParamOptionMenuTest, TheCurveDisplayRepaintsWhenTheCurveChangedAndIsAMenuWithoutMidiStates)
{
    auto* display =
        new CGuiCurveDisplayWithMenu(m_window, m_module.m_pList3, wxPoint(0, 0), wxSize(48, 29), &m_module);
    // Learning, a bound controller and a request to show the id would each be a MIDI state. The
    // curve display has to report 0 with all three applied.
    m_module.m_pList3->ToggleMidiLearn();
    m_module.m_pList3->SetMidiController(3);
    m_module.m_pList3->ShowMidiId();
    EXPECT_EQ(display->GetMidiState(), 0);

    m_module.ChangeCurve(1.0f);
    const wxImage image = Render(*display);
    // The display is inset by a pixel on each side like the option menu, so 48 by 29 becomes 46 by
    // 27.
    const int w = 46;
    const int h = 27;
    // The curve's range of 1 to -1 is spread over rows 2 to 24, which leaves two rows free above
    // and below.
    EXPECT_EQ(display->ValueToY(1.0f), 2);
    EXPECT_EQ(display->ValueToY(-1.0f), h - 3);
    // The curve colour is 40 percent of palette entry 7 and 60 percent white (0.6 * 255 = 153): a
    // channel of 100 becomes 193.
    const wxColour curve(static_cast<unsigned char>(0.4 * Palette(7).Red() + 153),
                         static_cast<unsigned char>(0.4 * Palette(7).Green() + 153),
                         static_cast<unsigned char>(0.4 * Palette(7).Blue() + 153));
    // The module's curve is flat at 1.0, so it lies in row 2 here whatever the column.
    EXPECT_EQ(Pixel(image, w / 4, 2), curve);
    EXPECT_EQ(Pixel(image, 0, h / 4), Palette(16)); // the outline
    EXPECT_EQ(Pixel(image, 3, h - 4), Palette(4));  // the inside

    m_sink.answer = "Saw";
    Click(*display);
    EXPECT_FLOAT_EQ(m_module.m_pList3->GetValue(), 2.0f);

    // On the editor's timer: a changed curve is fetched and drawn again, an unchanged one is not. First the
    // editor's own first paints settle (the main window's many controls take a while on a loaded machine).
    int fetched = -1;
    // Runs until a round of 300 ms brings no new fetch, for ten rounds at most. The start value of
    // -1 makes sure of at least one round.
    for (int settle = 0; settle < 10 && fetched != display->GetCurveFetchCount(); ++settle)
    {
        fetched = display->GetCurveFetchCount();
        guitest::RunEventLoop(300);
    }
    // One more round with the curve unchanged: the count must stand still, or the increase checked
    // below would prove nothing.
    guitest::RunEventLoop(300);
    EXPECT_EQ(display->GetCurveFetchCount(), fetched);
    m_module.ChangeCurve(-1.0f);
    guitest::RunEventLoop(300);
    EXPECT_GT(display->GetCurveFetchCount(), fetched);
}
