// The main window: its panels where the modules build their controls, and the secondary windows that come
// back at the next open unless the user closed them.

#include "engine/core/params/CBuddyConnector.h"
#include "engine/core/params/CGuiControlFactory.h"
#include "engine/core/params/CGuiPositionTracker.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/instance/CGuiWindowContainer.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/voice/osc/CVco.h"
#include "gui/controls/CGuiCurveDisplayWithMenu.h"
#include "gui/controls/CGuiMenuSink.h"
#include "gui/controls/CGuiParamValueControl.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/controls/buttons/CGuiParamButtonBuddy.h"
#include "gui/info/CInfoWindowMgr.h"
#include "gui/keyboard/CGuiKeyboardWindowMgr.h"
#include "gui/main/CGuiPropertyWindowMgr.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/windows/CGuiFrame.h"

#include "gui/EditorTestFixture.h"
#include "gui/GuiEventLoop.h"
#include "gui/WindowTestSupport.h"
#include "support/guihost/X11TestDisplay.h"

#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace
{
class CPlugInWindowTest : public guitest::EditorTestFixture
{
protected:
    CPlugInWindowTest() { Open(); }

    // The editor's timer.
    void Tick() { m_env.Notify(); }
};

// The value controls of the layout tables' standard kinds, gauges first, and where each sits relative to its
// row (the gauge with bar and the option menu keep one pixel of the row's cell free around them).
struct ValueControlKind
{
    int kind;
    wxPoint fromRow;
    wxSize size;
};
const ValueControlKind kValueControlKinds[] = {
    {5, {1, 1}, {46, 11}},  // gauge with bar
    {22, {0, 0}, {20, 10}}, // narrow gauge
    {1, {1, 1}, {46, 11}},  // option menu
};

// Where a module's modulation unit shows its target's gauge in its window, which sits at the target's row.
wxRect UnitTargetGaugeRect()
{
    for (const CLayoutRow* row = CModulationUnit::kFixedLayout; row->x >= 0; ++row)
        if (row->id == CModulationUnit::kTargetGaugeRow)
            return wxRect(wxPoint(row->x, row->y), wxSize(20, 10));
    return wxRect();
}

// The first row of the module's layout table that builds a gauge (or, for a module without gauges, an option
// menu), as the rect of that control in a panel where the module's origin is origin; an empty rect when there
// is none. In a module whose gauges are its units' (unitGauges), the gauge is the unit's target gauge.
wxRect FirstValueControlRect(const CGuiControlFactory& module, const wxPoint& origin, bool unitGauges,
                             int& id)
{
    for (const ValueControlKind& kind : kValueControlKinds)
        for (const CLayoutRow* row = module.GetLayout(); row->x >= 0; ++row)
            if (row->kind == kind.kind)
            {
                id = row->id;
                const wxPoint at = origin + wxPoint(row->x, row->y);
                if (unitGauges && kind.kind != 1)
                    return wxRect(at + UnitTargetGaugeRect().GetPosition(), UnitTargetGaugeRect().GetSize());
                return wxRect(at + kind.fromRow, kind.size);
            }
    return wxRect();
}
} // namespace

TEST_F(CPlugInWindowTest, SevenPanelsAtTheirPlaces)
{
    EXPECT_EQ(Main()->GetClientSize(), wxSize(870, 650));
    using P = CPlugInWindow::EPanel;
    struct Case
    {
        P panel;
        wxRect rect;
    };
    const Case cases[] = {
        {P::Oscillators, {10, 30, 420, 435}},
        {P::Program, {440, 75, 420, 150}},
        {P::Filters, {440, 235, 295, 230}},
        {P::Effects, {745, 235, 115, 230}},
        {P::Adsrs, {10, 475, 320, 165}},
        {P::Lfos, {340, 475, 275, 165}},
        {P::ModulationUnits, {625, 475, 235, 165}},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(Main()->GetPanel(c.panel), nullptr);
        EXPECT_EQ(Main()->GetPanel(c.panel)->GetRect(), c.rect) << static_cast<int>(c.panel);
    }
}

TEST_F(CPlugInWindowTest, WindowsOpenAtCloseComeBackAtTheFirstTickOfTheNextOpenWhereTheyWere)
{
    CInfoWindowMgr& info = *m_env.GetInfoWindowMgr();
    CGuiKeyboardWindowMgr& keyboard = *m_env.GetKeyboardWindowMgr();
    m_plugIn->GetInfoWindowContainer()->GetTracker()->SetPosition(300, 200);
    m_plugIn->GetKeyboardWindowContainer()->GetTracker()->SetPosition(120, 420);
    Tick(); // the first tick of this open: nothing to reopen yet
    Command(CPlugInWindow::kInfoCommand);
    Command(CPlugInWindow::kKeyboardCommand);
    ASSERT_NE(info.GetWindow(), nullptr);
    ASSERT_NE(keyboard.GetWindow(), nullptr);

    m_env.close();
    EXPECT_EQ(info.GetWindow(), nullptr);
    EXPECT_FALSE(info.IsClosedByUser());
    EXPECT_FALSE(keyboard.IsClosedByUser());

    Open();
    EXPECT_EQ(info.GetWindow(), nullptr); // not before the first tick
    Tick();
    ASSERT_NE(info.GetWindow(), nullptr);
    ASSERT_NE(keyboard.GetWindow(), nullptr);
    EXPECT_EQ(info.GetWindow()->GetOwnFrame()->GetPosition(), wxPoint(300, 200));
    EXPECT_EQ(keyboard.GetWindow()->GetOwnFrame()->GetPosition(), wxPoint(120, 420));
    EXPECT_EQ(m_env.GetPropertyWindowMgr()->GetWindow(), nullptr); // nothing ever opened it

    // Closed with its tab: the user's choice, kept over the next close and open.
    Command(CPlugInWindow::kKeyboardCommand);
    m_env.close();
    Open();
    Tick();
    EXPECT_NE(info.GetWindow(), nullptr);
    EXPECT_EQ(keyboard.GetWindow(), nullptr);
}

TEST_F(CPlugInWindowTest, ASecondDestroyIsHarmless)
{
    CGuiWindow* main = Main();
    EXPECT_TRUE(main->Destroy());
    EXPECT_TRUE(main->IsDestroyed());
    EXPECT_TRUE(main->Destroy());
}

// The screenshot of the whole main window with every module's controls; per panel, the first gauge of its
// first module's layout table (the effect slots have menus only) is where the table puts it and shows on the
// screen as it draws itself. The oscillators' and filters' gauges are those of their modulation units'
// windows, at the rows of the modulated parameters.
TEST_F(CPlugInWindowTest, EachPanelShowsItsFirstModulesFirstGaugeAtTheLayoutTablesPlace)
{
    guihost::X11TestDisplay x11;
    ASSERT_TRUE(x11.IsOpen());
    wxGetTopLevelParent(Main())->Raise();
    guitest::RunEventLoop(300);
    const std::filesystem::path folder(VIRMOL_GUI_ARTEFACTS_DIR);
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(x11.Screenshot((folder / "main-window-in-process.png").string()));

    using P = CPlugInWindow::EPanel;
    struct Case
    {
        P panel;
        CGuiControlFactory* module;
        CParamContainer* container;
        wxPoint origin; // the module's origin in its panel
        bool unitGauges;
    };
    const Case cases[] = {
        {P::Oscillators, m_plugIn->GetOscillator(0), m_plugIn->GetOscillator(0), {10, 10}, true},
        {P::Filters, m_plugIn->GetFilter(0), m_plugIn->GetFilter(0), {10, 10}, true},
        {P::Effects, m_plugIn->GetEffectSlot(0), m_plugIn->GetEffectSlot(0), {10, 30}, false},
        {P::Adsrs, m_plugIn->GetAdsr(0), m_plugIn->GetAdsr(0), {10, 10}, false},
        {P::Lfos, m_plugIn->GetLfo(0), m_plugIn->GetLfo(0), {10, 10}, false},
        {P::ModulationUnits, m_plugIn->GetModulationUnit(0), m_plugIn->GetModulationUnit(0), {20, 35}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.panel));
        ASSERT_NE(c.module, nullptr);
        int id = 0;
        const wxRect expected = FirstValueControlRect(*c.module, c.origin, c.unitGauges, id);
        ASSERT_FALSE(expected.IsEmpty());
        CGuiWindow* panel = Main()->GetPanel(c.panel);
        // A modulation unit's controls sit in the unit's own small window on the panel.
        std::vector<CGuiParamValueControl*> candidates =
            guitest::ChildrenOfType<CGuiParamValueControl>(panel);
        for (CGuiWindow* unitWindow : guitest::ChildrenOfType<CGuiWindow>(panel))
            for (CGuiParamValueControl* inUnit : guitest::ChildrenOfType<CGuiParamValueControl>(unitWindow))
                candidates.push_back(inUnit);
        CGuiParamValueControl* control = nullptr;
        for (CGuiParamValueControl* candidate : candidates)
        {
            const wxRect onPanel(panel->ScreenToClient(candidate->GetScreenPosition()), candidate->GetSize());
            if (onPanel == expected)
                control = candidate;
        }
        ASSERT_NE(control, nullptr) << "nothing at " << expected.x << "," << expected.y;
        if (CParameter* parameter = c.container->FindParameter(id))
        {
            EXPECT_EQ(control->GetParameter(), parameter);
        }

        // Every pixel of it on the screen against its own drawing, the panel's stripes under it included. Its
        // ends (the bar's rounded corners and edges, a menu's arrow) must match exactly; in between the
        // value's centred text lands a pixel apart on the screen and in memory, so only most of that must.
        // The text of a unit's narrow gauge spans it, ends included: there only half of it must.
        const wxImage look = guitest::RenderedLook(*control); // what the screen must show
        const wxPoint screen = panel->ClientToScreen(expected.GetPosition());
        const bool narrow = expected.width < 40;
        const int endColumns = narrow ? 0 : 4;
        int differing = 0;
        int differingAtTheEnds = 0;
        for (int y = 0; y < expected.height; ++y)
            for (int x = 0; x < expected.width; ++x)
            {
                const guihost::Rgb pixel = x11.Pixel(screen.x + x, screen.y + y);
                const guihost::Rgb drawn{look.GetRed(x, y), look.GetGreen(x, y), look.GetBlue(x, y)};
                const bool atAnEnd = x < endColumns || x >= expected.width - endColumns;
                differing += pixel == drawn ? 0 : 1;
                differingAtTheEnds += pixel == drawn || !atAnEnd ? 0 : 1;
            }
        EXPECT_EQ(differingAtTheEnds, 0);
        EXPECT_LT(differing, expected.width * expected.height / (narrow ? 2 : 3));
    }
}

// The link wedges: oscillator 2 following oscillator 1 parameter by parameter (the link panel beside them),
// and a filter's "Cutoff R" following its "Cutoff L" (the filter's own link row). A click switches the link
// on, and the follower then moves with the leader.
TEST_F(CPlugInWindowTest, LinkButtonsSitAtTheirRowsAndAClickLinksTheirParameters)
{
    using P = CPlugInWindow::EPanel;
    auto* oscillatorLink = dynamic_cast<CBuddyConnectorMgr*>(
        m_plugIn->GetParamContainerMgr()->FindParamContainer(CVco::kFirstBuddyContainerId));
    ASSERT_NE(oscillatorLink, nullptr);
    // The link of the oscillators' Tune, a plain value (a list's ends may map to one value).
    const CLayoutRow* tuneRow = oscillatorLink->GetLayout();
    while (tuneRow->x >= 0 && tuneRow->id != CVco::kTuneId)
        ++tuneRow;
    ASSERT_EQ(tuneRow->id, CVco::kTuneId);
    CVcf* filter = m_plugIn->GetFilter(0);
    CBuddyConnectorMgr* filterLink = filter->GetBuddyConnectorMgr();
    ASSERT_NE(filterLink, nullptr);
    constexpr int kCutoffL = 4;
    constexpr int kCutoffR = 5;
    struct Case
    {
        P panel;
        wxRect expected; // on the panel
        CParameter* button;
        CParameter* leader;
        CParameter* follower;
    };
    const Case cases[] = {
        {P::Oscillators, wxRect(wxPoint(162 + tuneRow->x, 11 + tuneRow->y), wxSize(6, 11)),
         oscillatorLink->GetButton(tuneRow->id), m_plugIn->GetOscillator(0)->FindParameter(tuneRow->id),
         m_plugIn->GetOscillator(1)->FindParameter(tuneRow->id)},
        {P::Filters, wxRect(wxPoint(10 + 123, 10 + 63), wxSize(16, 8)), filterLink->GetAllButton(),
         filter->FindParameter(kCutoffL), filter->FindParameter(kCutoffR)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.panel));
        ASSERT_NE(c.button, nullptr);
        ASSERT_NE(c.leader, nullptr);
        ASSERT_NE(c.follower, nullptr);
        CGuiWindow* panel = Main()->GetPanel(c.panel);
        CGuiParamButtonBuddy* wedge = nullptr;
        for (CGuiParamButtonBuddy* candidate : guitest::ChildrenOfType<CGuiParamButtonBuddy>(panel))
            if (candidate->GetParameter() == c.button)
                wedge = candidate;
        ASSERT_NE(wedge, nullptr) << "no link button";
        EXPECT_EQ(wxRect(wedge->GetPosition(), wedge->GetSize()), c.expected);
        EXPECT_EQ(wedge->GetWedgeColourIndex(), CGuiParamButtonBuddy::kOffColour);

        c.follower->SetNormalisedValue(0.0f);
        guitest::Click(wedge);
        EXPECT_EQ(c.button->GetValue(), 1.0f);
        c.leader->SetNormalisedValue(1.0f);
        EXPECT_EQ(c.follower->GetValue(), c.leader->GetValue()) << "the follower moves with the leader";
        Tick();
        EXPECT_EQ(wedge->GetWedgeColourIndex(), CGuiParamButtonBuddy::kOnColour);
        // Moving the follower itself breaks the link, and the button shows it.
        c.follower->SetNormalisedValue(0.0f);
        EXPECT_EQ(c.button->GetValue(), 0.0f);
    }
}

// The oscillators' and LFOs' "Wave" menus show their module's curve: a swing over most of the display's
// height, not the empty frame and grid.
TEST_F(CPlugInWindowTest, OscillatorAndLfoWaveMenusDrawTheirModulesCurves)
{
    using P = CPlugInWindow::EPanel;
    const std::pair<P, CParameter*> cases[] = {
        {P::Oscillators, m_plugIn->GetOscillator(0)->FindParameter(CVco::kWaveId)},
        {P::Lfos, m_plugIn->GetLfo(0)->FindParameter(CLfo::kWaveId)},
    };
    for (const auto& [panel, wave] : cases)
    {
        SCOPED_TRACE(static_cast<int>(panel));
        ASSERT_NE(wave, nullptr);
        CGuiCurveDisplayWithMenu* display = nullptr;
        for (auto* candidate : guitest::ChildrenOfType<CGuiCurveDisplayWithMenu>(Main()->GetPanel(panel)))
            if (candidate->GetParameter() == wave)
                display = candidate;
        ASSERT_NE(display, nullptr) << "no curve display for the wave";
        const wxImage look = guitest::RenderedLook(*display);
        EXPECT_GT(display->GetCurveFetchCount(), 0);
        // Outline and fill are the only other colours at the frame's corner and inside it; the grid's colour
        // off its two lines is the curve of a module not in use (drawn in the grid's colour).
        const int w = look.GetWidth();
        const int h = look.GetHeight();
        const auto colourAt = [&look](int x, int y) {
            return guihost::Rgb{look.GetRed(x, y), look.GetGreen(x, y), look.GetBlue(x, y)};
        };
        const guihost::Rgb outline = colourAt(0, 0);
        const guihost::Rgb fill = colourAt(1, 1);
        const guihost::Rgb grid = colourAt(1, h / 2);
        int rowsWithCurve = 0;
        for (int y = 1; y < h - 1; ++y)
        {
            bool curve = false;
            for (int x = 1; x < w - 1 && !curve; ++x)
            {
                const guihost::Rgb pixel = colourAt(x, y);
                const bool onGrid = y == h / 2 || x == w / 2 - 1;
                curve = !(pixel == outline) && !(pixel == fill) && !(pixel == grid && onGrid);
            }
            rowsWithCurve += curve ? 1 : 0;
        }
        EXPECT_GT(rowsWithCurve, h / 2) << "the curve swings over most of the height";
    }
}

namespace
{
// Closes every pop-up menu unchosen: a click that lands on an option menu must not wait for a user.
class NoMenuChoice : public CGuiAnsweringMenuSink
{
public:
    NoMenuChoice() { CGuiMenuSink::Install(this); }
    ~NoMenuChoice() override { CGuiMenuSink::Install(nullptr); }
    int ShowPopupMenu(wxWindow&, wxMenu&, const wxPoint&) override { return wxID_NONE; }
};

// A left click with the pointer at point of window, waited for until done() holds.
bool ClickWithThePointer(wxWindow* window, const wxPoint& point, const std::function<bool()>& done)
{
    NoMenuChoice menus;
    wxUIActionSimulator input;
    input.MouseMove(window->ClientToScreen(point));
    guitest::RunEventLoop(20);
    input.MouseClick();
    return guitest::RunEventLoopUntil(done);
}

CGuiParamValueControl* ValueControlOf(wxWindow* panel, const CParameter* parameter)
{
    for (auto* control : guitest::ChildrenOfType<CGuiParamValueControl>(panel))
        if (control->GetParameter() == parameter)
            return control;
    return nullptr;
}
} // namespace

// The MIDI-number button pressed with the pointer: the gauge of a parameter bound to a controller shows the
// controller's number instead of its value, the gauges of unbound parameters keep their values.
TEST_F(CPlugInWindowTest, TheMidiNumberButtonPressedWithThePointerShowsTheControllerOfEachBoundParameter)
{
    CParameter* bound = m_plugIn->GetAdsr(0)->FindParameter(CAdsr::kAttackId);
    CParameter* unbound = m_plugIn->GetAdsr(1)->FindParameter(CAdsr::kAttackId);
    bound->SetMidiController(21);
    Tick();
    CGuiWindow* adsrs = Main()->GetPanel(CPlugInWindow::EPanel::Adsrs);
    CGuiParamValueControl* boundGauge = ValueControlOf(adsrs, bound);
    CGuiParamValueControl* unboundGauge = ValueControlOf(adsrs, unbound);
    ASSERT_NE(boundGauge, nullptr);
    ASSERT_NE(unboundGauge, nullptr);
    const wxString value = unboundGauge->GetText();
    ASSERT_NE(boundGauge->GetText(), "21");

    const wxPoint midiNumberButton(605 + 7, 5 + 7);
    EXPECT_TRUE(ClickWithThePointer(Main(), midiNumberButton,
                                    [&]
                                    {
                                        Tick();
                                        return boundGauge->GetText() == "21";
                                    }))
        << boundGauge->GetText().utf8_string();
    EXPECT_EQ(unboundGauge->GetText(), value);
}

// The GUI properties window, which no control of the editor opens, opened once: each of its fifteen buttons
// clicked asks the colour dialog for its palette entry and stores the colour chosen there.
TEST_F(CPlugInWindowTest, EachColourButtonOfTheGuiPropertiesWindowEditsItsPaletteEntry)
{
    // The palette entry of each button, top to bottom.
    constexpr int kEntries[CGuiPropertyWindowMgr::kButtonCount] = {2,  3,  4,  5,  6,  7,  8, 9,
                                                                   10, 11, 12, 13, 15, 14, 16};
    class NumberedColours : public CGuiColourDialogSink
    {
    public:
        bool ChooseColour(wxWindow*, const wxColour&, const std::vector<wxColour>&, wxColour& chosen) override
        {
            chosen = ColourOf(++asked);
            return true;
        }
        static wxColour ColourOf(int call) { return wxColour(10 * call, 255 - 10 * call, 77); }
        int asked = 0;
    };
    auto colours = std::make_unique<NumberedColours>();
    NumberedColours& sink = *colours;
    m_env.GetColorTable()->SetDialogSink(std::move(colours));
    CGuiPropertyWindowMgr& properties = *m_env.GetPropertyWindowMgr();
    properties.OpenWindow(Main(), wxPoint(0, 0));
    ASSERT_NE(properties.GetWindow(), nullptr);
    std::vector<CGuiParamButton*> buttons = guitest::ChildrenOfType<CGuiParamButton>(properties.GetWindow());
    ASSERT_EQ(buttons.size(), static_cast<std::size_t>(CGuiPropertyWindowMgr::kButtonCount));
    std::sort(buttons.begin(), buttons.end(),
              [](const CGuiParamButton* a, const CGuiParamButton* b)
              { return a->GetPosition().y < b->GetPosition().y; });

    for (int i = 0; i < CGuiPropertyWindowMgr::kButtonCount; ++i)
    {
        SCOPED_TRACE(i);
        guitest::Click(buttons[i]);
        EXPECT_EQ(sink.asked, i + 1);
        EXPECT_EQ(m_env.GetColorTable()->GetColour(kEntries[i]), NumberedColours::ColourOf(i + 1));
    }
    properties.CloseWindow();
}
