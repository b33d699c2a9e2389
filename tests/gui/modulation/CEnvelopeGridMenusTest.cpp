// The envelope window's Grid Mode and Snap menus beside each editor: they act on the editor (grid drawn or
// not, points snapped or not), their setting travels with the program through the editor's view state, and
// a program loaded while the window is open reaches them at the next tick.

#include "gui/modulation/CEnvelopeGridParams.h"
#include "gui/modulation/CEnvelopeWindowMgr.h"

#include "engine/core/params/CParameter.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/voice/osc/CVco.h"
#include "gui/EditorTestFixture.h"
#include "gui/WindowTestSupport.h"
#include "gui/controls/CGuiMenuSink.h"
#include "gui/controls/CGuiParamOptionMenu.h"
#include "gui/modulation/CEnvelopeControl.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>

using namespace guitest;

namespace
{
class CEnvelopeGridMenusTest : public EditorTestFixture
{
protected:
    CEnvelopeGridMenusTest()
    {
        CGuiMenuSink::Install(&m_sink);
        // A program keeps the envelopes in use: the first drives the first oscillator's gain.
        m_plugIn->GetOscillator(0)
            ->GetUnit(CVco::kGainId)
            ->SetParameterValue(CModulationUnit::kSource1Id, 401.0f);
        Open();
    }
    ~CEnvelopeGridMenusTest() override { CGuiMenuSink::Install(nullptr); }

    CEnvelopeWindowMgr& Mgr()
    {
        return *static_cast<CEnvelopeWindowMgr*>(
            m_env.GetModulationWindowMgr(CPlugInWindow::kEnvelopesCommand));
    }
    void Toggle()
    {
        Command(CPlugInWindow::kEnvelopesCommand);
        wxTheApp->ProcessPendingEvents();
    }
    void Tick()
    {
        m_env.Notify();
        wxTheApp->ProcessPendingEvents();
    }
    // The window's menu of the envelope's setting.
    CGuiParamOptionMenu* Menu(int envelope, int id)
    {
        const CParameter* parameter = Mgr().GetGridParams(envelope)->FindParameter(id);
        for (CGuiParamOptionMenu* menu : ChildrenOfType<CGuiParamOptionMenu>(Mgr().GetWindow()))
            if (menu->GetParameter() == parameter)
                return menu;
        return nullptr;
    }
    // A click on the menu, answered with the item labelled answer.
    void Choose(int envelope, int id, const wxString& answer)
    {
        CGuiParamOptionMenu* menu = Menu(envelope, id);
        ASSERT_NE(menu, nullptr);
        m_sink.answer = answer;
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(wxPoint(4, 4));
        down.SetLeftDown(true);
        menu->OnMouse(down);
    }
    std::vector<char> SaveProgram()
    {
        void* data = nullptr;
        const vst::int32 size = m_plugIn->getChunk(&data, true);
        const char* bytes = static_cast<const char*>(data);
        return std::vector<char>(bytes, bytes + size);
    }
    void LoadProgram(std::vector<char> program)
    {
        m_plugIn->setChunk(program.data(), static_cast<vst::int32>(program.size()), true);
    }

    LabelMenuSink m_sink;
};
} // namespace

TEST_F(CEnvelopeGridMenusTest, EachEditorHasItsMenusAtItsLeftShowingItsState)
{
    Toggle();
    ASSERT_NE(Mgr().GetWindow(), nullptr);
    for (int i = 0; i < CEnvelopeMgr::kEnvelopeCount; ++i)
    {
        SCOPED_TRACE(i);
        CGuiParamOptionMenu* grid = Menu(i, CEnvelopeGridParams::kGridModeId);
        CGuiParamOptionMenu* snap = Menu(i, CEnvelopeGridParams::kSnapId);
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(snap, nullptr);
        // Each menu fills its row's rectangle less one pixel all round.
        EXPECT_EQ(grid->GetPosition(), wxPoint(10 + 63 + 1, 25 + 110 * i + 1 + 45 + 1));
        EXPECT_EQ(snap->GetPosition(), wxPoint(10 + 63 + 1, 25 + 110 * i + 1 + 75 + 1));
        EXPECT_EQ(grid->GetText(), "4");
        EXPECT_EQ(snap->GetText(), "on");
    }
}

TEST_F(CEnvelopeGridMenusTest, TheMenusSetTheEditorsGridAndSnap)
{
    Toggle();
    CEnvelopeControl* editor = Mgr().GetEditor(2);
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->GetLogic().GetGridLines().empty());

    Choose(2, CEnvelopeGridParams::kGridModeId, "None");
    EXPECT_FALSE(editor->GetState().IsGridOn());
    EXPECT_TRUE(editor->GetLogic().GetGridLines().empty()) << "no grid drawn";
    EXPECT_TRUE(Mgr().GetEditor(1)->GetState().IsGridOn()) << "the other editors keep theirs";

    Choose(2, CEnvelopeGridParams::kGridModeId, "2");
    EXPECT_EQ(editor->GetState().GetDivisions(), 2);
    EXPECT_FLOAT_EQ(editor->GetState().GetGridStep(), 500.0f);
    EXPECT_FALSE(editor->GetLogic().GetGridLines().empty());

    Choose(2, CEnvelopeGridParams::kSnapId, ""); // two entries: a click toggles
    EXPECT_FALSE(editor->GetState().IsSnapOn());
}

TEST_F(CEnvelopeGridMenusTest, GridNoneSurvivesWindowCloseProgramSaveAndReopen)
{
    Toggle();
    Choose(0, CEnvelopeGridParams::kGridModeId, "None");
    Choose(0, CEnvelopeGridParams::kSnapId, "");
    Toggle(); // closed: the editor stores its view in the envelope
    Toggle();
    EXPECT_EQ(Menu(0, CEnvelopeGridParams::kGridModeId)->GetText(), "None");
    EXPECT_FALSE(Mgr().GetEditor(0)->GetState().IsGridOn());
    Toggle();
    const std::vector<char> program = SaveProgram();

    // Back to a grid of 8, saved with the program too, then the saved one loaded.
    Toggle();
    Choose(0, CEnvelopeGridParams::kGridModeId, "8");
    Choose(0, CEnvelopeGridParams::kSnapId, "");
    Toggle();
    LoadProgram(program);
    Toggle();
    EXPECT_EQ(Menu(0, CEnvelopeGridParams::kGridModeId)->GetText(), "None");
    EXPECT_EQ(Menu(0, CEnvelopeGridParams::kSnapId)->GetText(), "off");
    EXPECT_FALSE(Mgr().GetEditor(0)->GetState().IsGridOn());
    EXPECT_TRUE(Mgr().GetEditor(0)->GetLogic().GetGridLines().empty());
}

TEST_F(CEnvelopeGridMenusTest, AProgramLoadedWhileTheWindowIsOpenReachesTheMenusAtTheNextTick)
{
    Toggle();
    Choose(0, CEnvelopeGridParams::kGridModeId, "None");
    Toggle();
    const std::vector<char> program = SaveProgram();
    Toggle();
    Choose(0, CEnvelopeGridParams::kGridModeId, "3");

    LoadProgram(program);
    EXPECT_EQ(Mgr().GetGridParams(0)->GetGridMode(), 3) << "not before the tick";
    Tick();
    EXPECT_EQ(Mgr().GetGridParams(0)->GetGridMode(), 0);
    EXPECT_EQ(Menu(0, CEnvelopeGridParams::kGridModeId)->GetText(), "None");
    EXPECT_FALSE(Mgr().GetEditor(0)->GetState().IsGridOn());
}
