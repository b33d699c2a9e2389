// The "Global Parameters" window of the "Parameters" tab: its two panels with their help links and the
// controls of the global parameters' layout table, what its controls change in the engine, and a program
// change reaching its controls.

#include "engine/core/params/CGuiPositionTracker.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CGuiHyperlinkMgr.h"
#include "engine/voice/CChannelMgr.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/vmOutputBus.h"
#include "gui/controls/CGuiMenuSink.h"
#include "gui/controls/CGuiParamGauge.h"
#include "gui/controls/CGuiParamOptionMenu.h"
#include "gui/controls/text/CGuiParamLabel.h"
#include "gui/links/CGuiHyperlink.h"
#include "gui/main/CGlobalParamWindowMgr.h"
#include "gui/windows/CGuiFrame.h"

#include "gui/EditorTestFixture.h"
#include "gui/GuiEventLoop.h"
#include "gui/WindowTestSupport.h"
#include "support/guihost/X11TestDisplay.h"

#include <wx/menu.h>

#include <thread>

namespace
{
using EPanel = CGlobalParamMgr::EPanel;

// Answers an option menu's pop-up with the item of the given label.
class CChoosingMenuSink : public CGuiAnsweringMenuSink
{
public:
    // Installs itself as the menu sink for its own lifetime, so the object must stay alive until
    // the click that opens the menu has been handled; the destructor takes it out again.
    explicit CChoosingMenuSink(const wxString& label) : m_label(label) { Install(this); }
    ~CChoosingMenuSink() override { Install(nullptr); }
    int ShowPopupMenu(wxWindow& /*window*/, wxMenu& menu, const wxPoint& /*position*/) override
    {
        // A label missing from the menu is answered like a pop-up closed without a choice, with
        // wxID_NONE, because wxNOT_FOUND is no item id. The test then fails at its text check
        // instead of choosing something else.
        const int id = menu.FindItem(m_label);
        return id == wxNOT_FOUND ? wxID_NONE : id;
    }

private:
    wxString m_label;
};

class CGlobalParamWindowTest : public guitest::EditorTestFixture
{
protected:
    CGlobalParamWindowTest() { Open(); }

    CGlobalParamWindowMgr& Manager() { return *m_env.GetGlobalParamWindowMgr(); }
    CGlobalParamMgr& Globals() { return *m_plugIn->GetGlobalParams(); }
    CParameter* Parameter(int id) { return Globals().FindParameter(id); }
    // Runs the editor timer's work at once, so a test need not wait for the 100 ms timer in an
    // event loop.
    void Tick() { m_env.Notify(); }

    // The control of type T in the panel that shows the parameter.
    template <typename T> T* ControlOf(EPanel panel, int id)
    {
        for (T* control : guitest::ChildrenOfType<T>(Manager().GetPanel(panel)))
            if (control->GetParameter() == Parameter(id))
                return control;
        return nullptr;
    }
};

// The control a layout kind builds and where it sits relative to its row's place in the panel (gauges and
// menus keep one pixel of their cell free).
const wxWindow* FindControlOfKind(CGuiWindow* panel, const CParameter* parameter, int kind)
{
    for (CGuiParamControl* control : panel->GetParamControls())
    {
        if (control->GetParameter() != parameter)
            continue;
        // Layout kind 12 is a label, 5 a gauge and 1 an option menu. A row of another kind matches
        // nothing, so the search ends in a null pointer that the caller's assertion reports.
        const bool matches = (kind == 12 && dynamic_cast<CGuiParamLabel*>(control) != nullptr) ||
                             (kind == 5 && dynamic_cast<CGuiParamGauge*>(control) != nullptr) ||
                             (kind == 1 && dynamic_cast<CGuiParamOptionMenu*>(control) != nullptr);
        if (matches)
            return dynamic_cast<const wxWindow*>(control);
    }
    return nullptr;
}
} // namespace

TEST_F(CGlobalParamWindowTest, TheTabOpensTheWindowWithBothPanelsTheirLinksAndEveryControlOfTheLayout)
{
    // The position must be set before the command: the frame takes it from the tracker as it
    // opens.
    Globals().GetPositionTracker()->SetPosition(240, 160);
    Command(CPlugInWindow::kParametersCommand);
    CGuiWindow* window = Manager().GetWindow();
    ASSERT_NE(window, nullptr);
    // Two panels 150 wide with 10 pixels before, between and after them make 330; one panel 160
    // high with 10 above and below makes 180.
    EXPECT_EQ(window->GetClientSize(), wxSize(330, 180));
    EXPECT_EQ(window->GetOwnFrame()->GetTitle(), m_env.GetTitle() + " - Global Parameters");
    EXPECT_EQ(window->GetOwnFrame()->GetPosition(), wxPoint(240, 160));

    struct PanelCase
    {
        EPanel panel;
        wxRect rect;
        std::string linkText;
    };
    for (const PanelCase& c :
         {PanelCase{EPanel::General, wxRect(10, 10, 150, 160), "General Settings"},
          PanelCase{EPanel::ProgramSpecific, wxRect(170, 10, 150, 160), "Preset Specific"}})
    {
        CGuiWindow* panel = Manager().GetPanel(c.panel);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetParent(), window);
        EXPECT_EQ(panel->GetRect(), c.rect) << c.linkText;
        const std::vector<CGuiHyperlink*> links = guitest::ChildrenOfType<CGuiHyperlink>(panel);
        ASSERT_EQ(links.size(), 1u) << c.linkText;
        EXPECT_EQ(links[0]->GetRect(), wxRect(10, 4, 130, 20));
        EXPECT_EQ(links[0]->GetKind(), 2);
        EXPECT_EQ(links[0]->GetPath(), "/global-parameters");
        EXPECT_EQ(links[0]->GetText(), c.linkText);
        EXPECT_TRUE(links[0]->Follow());
    }
    EXPECT_EQ(m_launched,
              std::vector<std::string>(2, CGuiHyperlinkMgr::DefaultProductUrl() + "/global-parameters.html"));

    // Every row of the table: its control in its parameter's panel, 10 right of and 30 below the row's place.
    int rows = 0;
    for (const CLayoutRow* row = Globals().GetLayout(); row->x >= 0; ++row, ++rows)
    {
        const EPanel panel = CGlobalParamMgr::PanelOf(row->id);
        ASSERT_NE(panel, EPanel::None) << row->id;
        const wxWindow* control = FindControlOfKind(Manager().GetPanel(panel), Parameter(row->id), row->kind);
        ASSERT_NE(control, nullptr) << "id " << row->id << " kind " << row->kind;
        const wxPoint cell(row->x + 10, row->y + 30);
        // A row at (0, 0) would put its label at (10, 30), but its gauge or menu at (11, 31).
        EXPECT_EQ(control->GetPosition(), row->kind == 12 ? cell : cell + wxPoint(1, 1))
            << "id " << row->id << " kind " << row->kind;
    }
    EXPECT_EQ(rows, 18);
    // 4 and 14 add up to the 18 rows, so neither panel holds a control beyond those of the table.
    EXPECT_EQ(Manager().GetPanel(EPanel::General)->GetParamControls().size(), 4u);
    EXPECT_EQ(Manager().GetPanel(EPanel::ProgramSpecific)->GetParamControls().size(), 14u);
    EXPECT_EQ(CGlobalParamMgr::PanelOf(CGlobalParamMgr::kDescriptionId), EPanel::None);
}

TEST_F(CGlobalParamWindowTest, ASecondPressClosesItForGoodAnEditorCloseBringsItBackAtTheNextOpen)
{
    Command(CPlugInWindow::kParametersCommand);
    ASSERT_NE(Manager().GetWindow(), nullptr);
    // Closing the editor takes the window down without marking it as closed by the user, and that
    // mark decides whether the first tick of the next open brings it back.
    m_env.close();
    EXPECT_FALSE(Manager().IsClosedByUser());
    EXPECT_EQ(Manager().GetPanel(EPanel::General), nullptr);
    Open();
    Tick();
    ASSERT_NE(Manager().GetWindow(), nullptr);
    EXPECT_NE(ControlOf<CGuiParamGauge>(EPanel::ProgramSpecific, CGlobalParamMgr::kGainId), nullptr);

    // The command works as a switch: with the window open it closes it and sets the mark, which
    // outlasts the editor's close and open below.
    Command(CPlugInWindow::kParametersCommand);
    EXPECT_EQ(Manager().GetWindow(), nullptr);
    EXPECT_TRUE(Manager().IsClosedByUser());
    m_env.close();
    Open();
    Tick();
    EXPECT_EQ(Manager().GetWindow(), nullptr);
}

TEST_F(CGlobalParamWindowTest, AVoicesChoiceReachesTheVoiceManager)
{
    Command(CPlugInWindow::kParametersCommand);
    auto* voices = ControlOf<CGuiParamOptionMenu>(EPanel::ProgramSpecific, CGlobalParamMgr::kVoicesId);
    ASSERT_NE(voices, nullptr);
    // Two different choices make sure that at least one of them changes the count, whatever the
    // program started with.
    for (const char* choice : {"16", "1"})
    {
        CChoosingMenuSink sink(choice);
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetPosition(wxPoint(4, 4));
        click.m_leftDown = true;
        voices->OnMouse(click);
        EXPECT_EQ(voices->GetText().ToStdString(), choice);
        EXPECT_EQ(m_plugIn->GetPolySynth()->GetChannelMgr().GetChannelCount(), std::stoi(choice));
    }
}

TEST_F(CGlobalParamWindowTest, TheGainGaugeDraggedToItsEndGivesTheOutputBusFourTimesTheGain)
{
    guihost::X11TestDisplay x11;
    ASSERT_TRUE(x11.IsOpen());
    // Below the main window, so that nothing covers the gauge.
    Globals().GetPositionTracker()->SetPosition(40, 700);
    Command(CPlugInWindow::kParametersCommand);
    auto* gain = ControlOf<CGuiParamGauge>(EPanel::ProgramSpecific, CGlobalParamMgr::kGainId);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->GetText().ToStdString(), "100%");
    Manager().GetWindow()->GetOwnFrame()->Raise();
    // Real pointer input reaches the gauge through the X server, so the frame must be on the
    // screen before the drag begins.
    guitest::RunEventLoop(300); // mapped and painted

    guitest::RealInput pointer;
    const wxPoint start = gain->ClientToScreen(wxPoint(20, 5));
    pointer.MoveTo(start);
    pointer.Press();
    // Five moves of 50 pixels end 250 pixels right of the press, enough to reach the gauge's
    // maximum; the value 4.0 is displayed as 400%.
    for (int step = 1; step <= 5; ++step)
        pointer.MoveTo(start + wxPoint(50 * step, 0));
    pointer.Release();

    EXPECT_FLOAT_EQ(Parameter(CGlobalParamMgr::kGainId)->GetValue(), 4.0f);
    EXPECT_EQ(gain->GetText().ToStdString(), "400%");
    EXPECT_FLOAT_EQ(m_plugIn->GetOutputBus()->GetMasterGain(), 4.0f);
}

TEST_F(CGlobalParamWindowTest, AProgramChangedByTheHostShowsItsValuesAtTheNextTick)
{
    Command(CPlugInWindow::kParametersCommand);
    // Sets values the other program is expected not to share: gain 4.0 reads 400%, and voices 15
    // reads 16, since the menu's values count from zero.
    Parameter(CGlobalParamMgr::kGainId)->SetValue(4.0f);
    Parameter(CGlobalParamMgr::kVoicesId)->SetValue(15.0f);
    auto* gain = ControlOf<CGuiParamGauge>(EPanel::ProgramSpecific, CGlobalParamMgr::kGainId);
    auto* voices = ControlOf<CGuiParamOptionMenu>(EPanel::ProgramSpecific, CGlobalParamMgr::kVoicesId);
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(gain->GetText().ToStdString(), "400%");

    const int other = m_plugIn->getProgram() == 0 ? 1 : 0;
    // The change is made from another thread, as a host may do it. The join ends it before the
    // tick, so the controls are refreshed on the test's own thread with the new values in place.
    std::thread host([this, other] { m_plugIn->setProgram(other); });
    host.join();
    Tick();

    // The expected texts are read from the parameters after the change, so the test does not
    // depend on exact values stored in the program.
    char gainText[PAR_DISPLAY_TEXT_SIZE];
    char voicesText[PAR_DISPLAY_TEXT_SIZE];
    Parameter(CGlobalParamMgr::kGainId)->GetDisplayText(gainText);
    Parameter(CGlobalParamMgr::kVoicesId)->GetDisplayText(voicesText);
    // Guards against an empty test: with both texts unchanged, controls that never refreshed would
    // pass as well. One differing text is enough here.
    ASSERT_NE(std::string(gainText) + "/" + voicesText, "400%/16") << "the other program must differ";
    EXPECT_EQ(gain->GetText().ToStdString(), gainText);
    EXPECT_EQ(voices->GetText().ToStdString(), voicesText);
}
