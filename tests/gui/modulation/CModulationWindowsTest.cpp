// The modulation editors' windows in a wxWidgets host: each opens from its tab of the main window with its
// editor, parameters and copy/paste bar; another page chosen rebuilds the window at the next tick; data read
// from a foreign or damaged file shows the error box and changes nothing.

#include "gui/modulation/CEnvelopeWindowMgr.h"
#include "gui/modulation/CSequencerWindowMgr.h"
#include "gui/modulation/CShaperWindowMgr.h"

#include "engine/core/params/CParameter.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "gui/EditorTestFixture.h"
#include "gui/WindowTestSupport.h"
#include "gui/env/CGuiUiServices.h"
#include "gui/modulation/CEnvelopeControl.h"
#include "gui/modulation/vmMonoSeqSimpleControl.h"
#include "gui/modulation/vmWaveShaperControl.h"
#include "gui/windows/CGuiFrame.h"
#include "support/ByteFixtures.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace guitest;

namespace
{
class CModulationWindowsTest : public EditorTestFixture
{
protected:
    CModulationWindowsTest()
    {
        m_env.GetUiServices()->SetDialogSink(std::make_unique<ScriptedDialogSink>(m_chosenPath, m_messages));
        Open();
    }

    // The editor's 100 ms tick.
    void Tick()
    {
        m_env.Notify();
        wxTheApp->ProcessPendingEvents();
    }
    CModulationWindowMgr* Mgr(int command) { return m_env.GetModulationWindowMgr(command); }
    CGuiWindow* OpenFromTab(int command)
    {
        Command(command);
        wxTheApp->ProcessPendingEvents();
        return Mgr(command)->GetWindow();
    }

    std::string m_chosenPath;
    std::vector<std::string> m_messages;
};

struct EditorWindow
{
    int command;
    const char* title;
    // The editor controls in the window, and how many.
    std::size_t (*countEditors)(CGuiWindow*);
    std::size_t editors;
};

template <typename TControl> std::size_t CountOf(CGuiWindow* window)
{
    return ChildrenOfType<TControl>(window).size();
}

const EditorWindow kEditorWindows[] = {
    {CPlugInWindow::kEnvelopesCommand, "Envelopes", CountOf<CEnvelopeControl>, 5},
    {CPlugInWindow::kSequencerCommand, "Sequencers", CountOf<vmMonoSeqSimpleControl>, 1},
    {CPlugInWindow::kShapersCommand, "Wave Shapers", CountOf<vmWaveShaperControl>, 1},
};

// Every parameter value of a container, to see that nothing changed.
std::vector<float> ValuesOf(const CParamContainer& container)
{
    std::vector<float> values;
    for (int i = 0; i < container.GetParameterCount(); ++i)
        values.push_back(container.GetParameter(i)->GetValue());
    return values;
}
} // namespace

TEST_F(CModulationWindowsTest, EachTabOpensItsWindowWithEditorAndBarAndClosesItAgain)
{
    for (const EditorWindow& editor : kEditorWindows)
    {
        SCOPED_TRACE(editor.title);
        ASSERT_NE(Mgr(editor.command), nullptr);
        CGuiWindow* window = OpenFromTab(editor.command);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->GetOwnFrame(), nullptr);
        EXPECT_EQ(window->GetOwnFrame()->GetTitle(), m_env.GetTitle() + " - " + editor.title);
        EXPECT_EQ(editor.countEditors(window), editor.editors);
        EXPECT_EQ(BarOf(window).size(), 4u);

        OpenFromTab(editor.command);
        EXPECT_EQ(Mgr(editor.command)->GetWindow(), nullptr);
        EXPECT_TRUE(Mgr(editor.command)->IsClosedByUser());
    }
}

TEST_F(CModulationWindowsTest, TheEnvelopeWindowShowsEveryEnvelopeWithItsEditorAndSense)
{
    CGuiWindow* window = OpenFromTab(CPlugInWindow::kEnvelopesCommand);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetClientSize(), wxSize(800, 585));
    auto* mgr = static_cast<CEnvelopeWindowMgr*>(Mgr(CPlugInWindow::kEnvelopesCommand));
    std::set<const CParameter*> senses;
    for (int i = 0; i < CEnvelopeMgr::kEnvelopeCount; ++i)
    {
        CEnvelopeControl* editor = mgr->GetEditor(i);
        ASSERT_NE(editor, nullptr) << i;
        EXPECT_EQ(editor->GetSize(), wxSize(655, 98));
        EXPECT_EQ(editor->GetPosition().y, 26 + 110 * i);
        senses.insert(m_plugIn->GetEnvelopeMgr()->GetEnvelope(i)->FindParameter(CEnvelope::kSenseId));
    }
    // Each by its value label and its gauge.
    const std::vector<const CParameter*> shown = ParametersShown(window);
    EXPECT_EQ(shown.size(), 2 * senses.size());
    EXPECT_EQ(std::set<const CParameter*>(shown.begin(), shown.end()), senses);

    OpenFromTab(CPlugInWindow::kEnvelopesCommand);
    EXPECT_EQ(mgr->GetEditor(0), nullptr);
}

TEST_F(CModulationWindowsTest, APageChosenInTheMenuRebuildsTheWindowAtTheNextTick)
{
    struct PagedWindow
    {
        int command;
        CParamContainer* pages;
        int pageId;
        int lastPage;
        CParamContainer* lastPageModule;
    };
    vmWaveShaperMgr* shapers = m_plugIn->GetWaveShaperMgr();
    vmMonoSequencerMgr* sequencers = m_plugIn->GetSequencerMgr();
    const int lastShaper = shapers->GetShaperCount() - 1;
    const int lastSequencer = sequencers->GetSequencerCount() - 1;
    const PagedWindow windows[] = {
        {CPlugInWindow::kShapersCommand, shapers, vmWaveShaperMgr::kPageId, lastShaper,
         shapers->GetShaper(lastShaper)},
        {CPlugInWindow::kSequencerCommand, sequencers, vmMonoSequencerMgr::kPageId, lastSequencer,
         sequencers->GetSequencer(lastSequencer)->GetData()},
    };
    for (const PagedWindow& paged : windows)
    {
        SCOPED_TRACE(paged.command);
        // The page is a global setting: an earlier instance may have left another.
        paged.pages->FindParameter(paged.pageId)->SetValue(0.0f);
        ASSERT_NE(OpenFromTab(paged.command), nullptr);
        EXPECT_EQ(Mgr(paged.command)->GetBuiltPage(), 0);

        paged.pages->FindParameter(paged.pageId)->SetValue(static_cast<float>(paged.lastPage));
        EXPECT_EQ(Mgr(paged.command)->GetBuiltPage(), 0); // nothing of the GUI on the changing thread
        Tick();
        CGuiWindow* window = Mgr(paged.command)->GetWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Mgr(paged.command)->GetBuiltPage(), paged.lastPage);
        // The last page's own parameters, beside the page menu.
        bool showsLastPage = false;
        for (const CParameter* parameter : ParametersShown(window))
            showsLastPage = showsLastPage || parameter->GetContainer() == paged.lastPageModule;
        EXPECT_TRUE(showsLastPage);
        EXPECT_EQ(CountOf<vmMonoSeqSimpleControl>(window) + CountOf<vmWaveShaperControl>(window), 1u);
    }
}

TEST_F(CModulationWindowsTest, ForeignOrDamagedDataReadIntoAWindowShowsTheBoxAndChangesNothing)
{
    ScratchDir dir;
    const std::string damaged = dir.File("damaged.vmd");
    std::ofstream(damaged, std::ios::binary) << "not a data file at all";

    struct DataWindow
    {
        int command;
        CParamContainer* module; // what the window's page edits
        const char* message;
    };
    const DataWindow windows[] = {
        {CPlugInWindow::kEnvelopesCommand, m_plugIn->GetEnvelopeMgr()->GetEnvelope(0),
         "Effect Manager Error: Data not suitable for this effect"},
        {CPlugInWindow::kSequencerCommand, m_plugIn->GetSequencerMgr()->GetSequencer(0),
         "Sequencer Error: Data not suitable for this sequencer"},
        {CPlugInWindow::kShapersCommand, m_plugIn->GetWaveShaperMgr()->GetShaper(0),
         "Wave Shaper Error: Data not suitable for this wave shaper"},
    };
    // Each window's own file, read into the next window as foreign data.
    std::vector<std::string> files;
    for (const DataWindow& data : windows)
    {
        m_chosenPath = dir.File(std::to_string(data.command) + ".vmd");
        Click(BarOf(OpenFromTab(data.command))[kWriteButton]);
        ASSERT_TRUE(std::filesystem::exists(m_chosenPath));
        files.push_back(m_chosenPath);
    }
    ASSERT_TRUE(m_messages.empty());

    for (std::size_t i = 0; i < std::size(windows); ++i)
    {
        const DataWindow& data = windows[i];
        SCOPED_TRACE(data.command);
        const std::vector<float> before = ValuesOf(*data.module);
        CGuiWindow* window = Mgr(data.command)->GetWindow();
        ASSERT_NE(window, nullptr);

        m_messages.clear();
        m_chosenPath = files[(i + 1) % files.size()];
        Click(BarOf(window)[kReadButton]);
        Tick();
        EXPECT_EQ(m_messages, std::vector<std::string>{data.message});

        m_messages.clear();
        m_chosenPath = damaged;
        Click(BarOf(window)[kReadButton]);
        Tick();
        EXPECT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(ValuesOf(*data.module), before);
    }
}

// The editors read their modules until they are gone: they go with the window's close, not with its frame
// at the toolkit's next idle time, when a host may have deleted the plug-in already.
TEST_F(CModulationWindowsTest, TheEditorsGoAtTheWindowsCloseAndLeaveTheirStateWithTheEnvelope)
{
    auto* envelopes = static_cast<CEnvelopeWindowMgr*>(Mgr(CPlugInWindow::kEnvelopesCommand));
    ASSERT_NE(OpenFromTab(CPlugInWindow::kEnvelopesCommand), nullptr);
    envelopes->GetEditor(1)->SetGridMode(0);
    CEnvelope& second = *m_plugIn->GetEnvelopeMgr()->GetEnvelope(1);
    const std::vector<unsigned char> before = second.GetViewData();

    Command(CPlugInWindow::kEnvelopesCommand); // no idle time after it
    EXPECT_NE(second.GetViewData(), before);
    ASSERT_NE(OpenFromTab(CPlugInWindow::kEnvelopesCommand), nullptr);
    EXPECT_EQ(envelopes->GetEditor(1)->GetState().GetGridMode(), 0);
}
