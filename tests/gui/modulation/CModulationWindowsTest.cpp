// The modulation editors' windows in a wxWidgets host: each opens from its tab of the main window with its
// editor, parameters and copy/paste bar; another page chosen rebuilds the window at the next tick; data read
// from a foreign or damaged file, or pasted, shows the error box and changes nothing. The wave lab's window:
// Random, its wave files and clipboard, and its wave display following the wave.

#include "gui/modulation/CEnvelopeWindowMgr.h"
#include "gui/modulation/CSequencerWindowMgr.h"
#include "gui/modulation/CShaperWindowMgr.h"
#include "gui/modulation/CWaveLabWindowMgr.h"

#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CDataFile.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/envelope/CEnvelope.h"
#include "engine/modulation/envelope/CEnvelopeDescSpline.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencer.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"
#include "engine/modulation/wavelab/CWaveLab.h"
#include "gui/EditorTestFixture.h"
#include "gui/GuiEventLoop.h"
#include "gui/WindowTestSupport.h"
#include "gui/controls/CGuiCurveDisplayWithMenu.h"
#include "gui/env/CGuiUiServices.h"
#include "gui/modulation/CEnvelopeControl.h"
#include "gui/modulation/vmMonoSeqSimpleControl.h"
#include "gui/modulation/vmWaveShaperControl.h"
#include "gui/windows/CGuiFrame.h"
#include "support/ByteFixtures.h"
#include "support/guihost/X11TestDisplay.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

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
    {CPlugInWindow::kWaveLabCommand, "Custom Waves", CountOf<CGuiCurveDisplayWithMenu>, 1},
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

TEST_F(CModulationWindowsTest, TheEnvelopeWindowShowsEveryEnvelopeWithItsEditorSenseAndGridMenus)
{
    CGuiWindow* window = OpenFromTab(CPlugInWindow::kEnvelopesCommand);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetClientSize(), wxSize(800, 585));
    auto* mgr = static_cast<CEnvelopeWindowMgr*>(Mgr(CPlugInWindow::kEnvelopesCommand));
    std::set<const CParameter*> parameters;
    for (int i = 0; i < CEnvelopeMgr::kEnvelopeCount; ++i)
    {
        CEnvelopeControl* editor = mgr->GetEditor(i);
        ASSERT_NE(editor, nullptr) << i;
        EXPECT_EQ(editor->GetSize(), wxSize(655, 98));
        EXPECT_EQ(editor->GetPosition().y, 26 + 110 * i);
        parameters.insert(m_plugIn->GetEnvelopeMgr()->GetEnvelope(i)->FindParameter(CEnvelope::kSenseId));
        for (const int id : {CEnvelopeGridParams::kGridModeId, CEnvelopeGridParams::kSnapId})
            parameters.insert(mgr->GetGridParams(i)->FindParameter(id));
    }
    // Each by its label and its gauge or menu.
    const std::vector<const CParameter*> shown = ParametersShown(window);
    EXPECT_EQ(shown.size(), 2 * parameters.size());
    EXPECT_EQ(std::set<const CParameter*>(shown.begin(), shown.end()), parameters);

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
        std::size_t (*countEditors)(CGuiWindow*);
    };
    vmWaveShaperMgr* shapers = m_plugIn->GetWaveShaperMgr();
    vmMonoSequencerMgr* sequencers = m_plugIn->GetSequencerMgr();
    const int lastShaper = shapers->GetShaperCount() - 1;
    const int lastSequencer = sequencers->GetSequencerCount() - 1;
    CWaveLab* lab = m_plugIn->GetWaveLab();
    const int lastWave = CWaveLab::kWaveCount - 1;
    const PagedWindow windows[] = {
        {CPlugInWindow::kShapersCommand, shapers, vmWaveShaperMgr::kPageId, lastShaper,
         shapers->GetShaper(lastShaper), CountOf<vmWaveShaperControl>},
        {CPlugInWindow::kSequencerCommand, sequencers, vmMonoSequencerMgr::kPageId, lastSequencer,
         sequencers->GetSequencer(lastSequencer)->GetData(), CountOf<vmMonoSeqSimpleControl>},
        {CPlugInWindow::kWaveLabCommand, lab, CWaveLab::kPageId, lastWave, lab->GetGenerator(lastWave),
         CountOf<CGuiCurveDisplayWithMenu>},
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
        EXPECT_EQ(paged.countEditors(window), 1u);
    }
}

TEST_F(CModulationWindowsTest, ForeignOrDamagedDataReadOrPastedIntoAWindowShowsTheBoxAndChangesNothing)
{
    ScratchDir dir;
    const std::string damaged = dir.File("damaged.vmd");
    std::ofstream(damaged, std::ios::binary) << "not a data file at all";
    const std::vector<std::uint8_t> damagedBytes = {'V', 'M', 0xff, 0x00, 0x13, 0x37, 0x7f};
    // The pages are global settings: an earlier instance may have left others than the first.
    for (auto [pages, pageId] :
         {std::pair<CParamContainer*, int>{m_plugIn->GetWaveShaperMgr(), vmWaveShaperMgr::kPageId},
          {m_plugIn->GetSequencerMgr(), vmMonoSequencerMgr::kPageId},
          {m_plugIn->GetWaveLab(), CWaveLab::kPageId}})
        pages->FindParameter(pageId)->SetValue(0.0f);

    struct DataWindow
    {
        int command;
        CParamContainer* module; // what the window's page edits
        const char* format;      // of its data on the clipboard
        const char* extension;   // of its data files
        const char* message;
    };
    const DataWindow windows[] = {
        {CPlugInWindow::kEnvelopesCommand, m_plugIn->GetEnvelopeMgr()->GetEnvelope(0),
         CEnvelopeMgr::kDataFormat, "vmd", "Effect Manager Error: Data not suitable for this effect"},
        {CPlugInWindow::kSequencerCommand, m_plugIn->GetSequencerMgr()->GetSequencer(0),
         vmMonoSequencer::kDataFormat, "vmd", "Sequencer Error: Data not suitable for this sequencer"},
        {CPlugInWindow::kShapersCommand, m_plugIn->GetWaveShaperMgr()->GetShaper(0),
         vmWaveShaperMgr::kDataFormat, "vmd", "Wave Shaper Error: Data not suitable for this wave shaper"},
        {CPlugInWindow::kWaveLabCommand, m_plugIn->GetWaveLab()->GetGenerator(0),
         CWaveGeneratorGui::kDataFormat, "vmw", "Custom Waves Error: Not a custom wave file"},
    };
    // Each window's own data, read into the previous window as foreign data: filed under that window's
    // extension, so that the file itself is in order and only its data is foreign.
    std::vector<std::vector<unsigned char>> written;
    for (const DataWindow& data : windows)
    {
        m_chosenPath = dir.File(std::to_string(data.command) + "." + data.extension);
        Click(BarOf(OpenFromTab(data.command))[kWriteButton]);
        ASSERT_TRUE(
            CDataFile(m_plugIn.get()).ReadDataFile(written.emplace_back(), m_chosenPath, data.extension))
            << m_chosenPath;
    }
    ASSERT_TRUE(m_messages.empty());

    for (std::size_t i = 0; i < std::size(windows); ++i)
    {
        const DataWindow& data = windows[i];
        SCOPED_TRACE(data.command);
        const std::vector<float> before = ValuesOf(*data.module);
        CGuiWindow* window = Mgr(data.command)->GetWindow();
        ASSERT_NE(window, nullptr);
        // One box: the window's own, or the file manager's for a file that is no data file at all.
        const auto expectTheBoxOnly = [&](const char* what, bool windowsOwnBox = true)
        {
            Tick();
            ASSERT_EQ(m_messages.size(), 1u) << what;
            if (windowsOwnBox)
            {
                EXPECT_EQ(m_messages.front(), data.message) << what;
            }
            EXPECT_EQ(ValuesOf(*data.module), before) << what;
            m_messages.clear();
        };

        m_messages.clear();
        m_chosenPath = dir.File("foreign." + std::string(data.extension));
        const std::vector<unsigned char>& foreign = written[(i + 1) % written.size()];
        ASSERT_TRUE(CDataFile(m_plugIn.get())
                        .WriteDataFile(foreign.data(), foreign.size(), m_chosenPath, data.extension));
        Click(BarOf(window)[kReadButton]);
        expectTheBoxOnly("foreign file");

        m_chosenPath = damaged;
        Click(BarOf(window)[kReadButton]);
        expectTheBoxOnly("damaged file", false);

        CGuiWindow* next = Mgr(windows[(i + 1) % std::size(windows)].command)->GetWindow();
        ASSERT_NE(next, nullptr);
        Click(BarOf(next)[kCopyButton]);
        Click(BarOf(window)[kPasteButton]);
        expectTheBoxOnly("foreign clipboard");

        ASSERT_TRUE(m_env.GetUiServices()->SetClipboardData(data.format, damagedBytes));
        Click(BarOf(window)[kPasteButton]);
        expectTheBoxOnly("damaged clipboard");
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

// The bar reads and writes the envelope last pressed in: a press in the third envelope's editor, Copy, a
// press in the first's, Paste, and the first has the third's curve.
TEST_F(CModulationWindowsTest, APressInAnEnvelopesEditorMakesItTheOneTheBarCopiesAndPastes)
{
    auto* envelopes = static_cast<CEnvelopeWindowMgr*>(Mgr(CPlugInWindow::kEnvelopesCommand));
    CGuiWindow* window = OpenFromTab(CPlugInWindow::kEnvelopesCommand);
    ASSERT_NE(window, nullptr);
    CEnvelopeDescSpline& third = m_plugIn->GetEnvelopeMgr()->GetEnvelope(2)->GetCurve();
    CEnvelopeDescSpline& first = m_plugIn->GetEnvelopeMgr()->GetEnvelope(0)->GetCurve();
    third.InsertPoint(1500.0f, 0.9f, 0);
    third.InsertPoint(1700.0f, 0.2f, 1);
    ASSERT_NE(third.GetPointCount(), first.GetPointCount());
    // A click in the upper ruler, which scrolls and changes nothing of the curve.
    const auto pressIn = [](CEnvelopeControl* editor) { Click(editor, wxPoint(100, 5)); };

    pressIn(envelopes->GetEditor(2));
    EXPECT_EQ(m_plugIn->GetEnvelopeMgr()->GetSelected(), 2);
    Click(BarOf(window)[kCopyButton]);
    pressIn(envelopes->GetEditor(0));
    EXPECT_EQ(m_plugIn->GetEnvelopeMgr()->GetSelected(), 0);
    Click(BarOf(window)[kPasteButton]);
    EXPECT_EQ(first.GetPointCount(), third.GetPointCount());
    EXPECT_TRUE(m_messages.empty());
}

namespace
{
// The wave lab's window on a page of the test's choice (the page is a global setting: an earlier instance
// may have left another).
class CWaveLabWindowTest : public CModulationWindowsTest
{
protected:
    CWaveLabWindowTest() { Lab().FindParameter(CWaveLab::kPageId)->SetValue(static_cast<float>(kPage)); }

    static constexpr int kPage = 2;

    CWaveLab& Lab() { return *m_plugIn->GetWaveLab(); }
    CWaveGeneratorGui& Generator() { return *Lab().GetGenerator(kPage); }
    CWaveLabWindowMgr* WaveMgr()
    {
        return static_cast<CWaveLabWindowMgr*>(Mgr(CPlugInWindow::kWaveLabCommand));
    }
    CGuiWindow* OpenLab() { return OpenFromTab(CPlugInWindow::kWaveLabCommand); }
    // The window open below the main window, where nothing covers it, and painted: for the pointer and the
    // screen.
    CGuiWindow* OpenLabInSight()
    {
        CGuiWindow* window = OpenLab();
        if (window != nullptr)
            window->GetOwnFrame()->Move(10, CPlugInWindow::kHeight + 40);
        RunEventLoop(300);
        return window;
    }
    void SetValue(int id, float value) { Generator().FindParameter(id)->SetValue(value); }
    // What the oscillators play once the rebuild service has run: the page's cycle as the display reads it.
    std::vector<float> RebuiltWave()
    {
        m_plugIn->GetRebuildService().RunPending();
        std::vector<float> points(vmWaveDescSet::kWaveSize);
        Generator().GetWaveSet()->GetCurve(points.data(), vmWaveDescSet::kWaveSize);
        return points;
    }
};

bool AllFinite(const float* values, int count)
{
    return std::all_of(values, values + count, [](float v) { return std::isfinite(v); });
}

// The colours down every tenth column of the wave display: as it stands on the screen, and as it would
// paint now.
using Columns = std::vector<guihost::Rgb>;
constexpr int kColumnStep = 10;

Columns ScreenColumns(guihost::X11TestDisplay& x11, const wxWindow& display)
{
    const wxRect rect = display.GetScreenRect();
    Columns colours;
    for (int x = 1; x < rect.width - 1; x += kColumnStep)
        for (int y = 0; y < rect.height; ++y)
            colours.push_back(x11.Pixel(rect.x + x, rect.y + y));
    return colours;
}

Columns PaintedColumns(CGuiCurveDisplayWithMenu& display)
{
    const wxSize size = display.GetSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        display.Draw(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    Columns colours;
    for (int x = 1; x < size.x - 1; x += kColumnStep)
        for (int y = 0; y < size.y; ++y)
            colours.push_back({image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)});
    return colours;
}
} // namespace

TEST_F(CWaveLabWindowTest, TheWindowShowsTheSelectedWavesGeneratorWithItsDisplayAndRandom)
{
    CGuiWindow* window = OpenLab();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetClientSize(), wxSize(525, 221));

    std::set<const CParameter*> expected = {Lab().FindParameter(CWaveLab::kPageId)};
    for (int id : {CWaveGeneratorGui::kBaseId, CWaveGeneratorGui::kWaveId, CWaveGeneratorGui::kSaturationId,
                   CWaveGeneratorGui::kPwmId, CWaveGeneratorGui::kDryWetId})
        expected.insert(Generator().FindParameter(id));
    for (int i = 0; i < CWaveGeneratorGui::kHarmonicCount; ++i)
        expected.insert(Generator().FindParameter(CWaveGeneratorGui::kFirstHarmonicId + i));
    const std::vector<const CParameter*> shown = ParametersShown(window);
    EXPECT_EQ(std::set<const CParameter*>(shown.begin(), shown.end()), expected);

    CGuiCurveDisplayWithMenu* display = WaveMgr()->GetWaveDisplay();
    ASSERT_NE(display, nullptr);
    // The menu's frame is the layout's rectangle; the control stands one pixel inside it.
    EXPECT_EQ(display->GetRect(), wxRect(120, 30, 290, 179).Deflate(1));
    EXPECT_EQ(display->GetParameter(), Generator().FindParameter(CWaveGeneratorGui::kWaveId));
    // Beside the page menu in the strip above the page.
    CGuiParamButton* random = WaveMgr()->GetRandomButton();
    ASSERT_NE(random, nullptr);
    EXPECT_LE(random->GetRect().GetBottom(), CWaveLabWindowMgr::kStripHeight);
    EXPECT_LT(random->GetRect().GetRight(), BarOf(window).front()->GetRect().GetLeft());
}

TEST_F(CWaveLabWindowTest, RandomPressedAThousandTimesKeepsEveryParameterInRangeAndTheWaveFinite)
{
    ASSERT_NE(OpenLabInSight(), nullptr);
    CGuiParamButton* random = WaveMgr()->GetRandomButton();
    ASSERT_NE(random, nullptr);

    // One real press proves the wiring; the rest go through the button's handler.
    const std::vector<float> defaults = ValuesOf(Generator());
    wxUIActionSimulator input;
    input.MouseMove(random->ClientToScreen(wxPoint(8, 8)));
    RunEventLoop(100);
    input.MouseClick();
    RunEventLoop(200);
    EXPECT_NE(ValuesOf(Generator()), defaults);

    for (int press = 1; press < 1000; ++press)
    {
        Click(random);
        for (int i = 0; i < Generator().GetParameterCount(); ++i)
        {
            const CParameter& parameter = *Generator().GetParameter(i);
            const float value = parameter.GetValue();
            if (parameter.GetValueList() != nullptr)
                ASSERT_GE(parameter.GetValueList()->IndexOfId(static_cast<int>(value),
                                                              CParamOptionList::kOrdinaryOnly),
                          0)
                    << parameter.GetName() << " " << value << " at press " << press;
            else
                ASSERT_TRUE(value >= parameter.GetMinimum() && value <= parameter.GetMaximum())
                    << parameter.GetName() << " " << value << " at press " << press;
        }

        const std::vector<float> wave = RebuiltWave();
        ASSERT_TRUE(std::all_of(wave.begin(), wave.end(), [](float v) { return std::fabs(v) <= 1.0001f; }))
            << "at press " << press;
        wxCriticalSectionLocker lock(m_plugIn->GetProgramLock());
        for (int level = 0; level < vmWaveDescSet::kLevelCount; ++level)
            ASSERT_TRUE(
                AllFinite(Generator().GetWaveSet()->GetLevel(level).GetData(), vmWaveDescSet::kLevelSize))
                << "level " << level << " at press " << press;
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CWaveLabWindowTest, AWaveWrittenToAFileOrCopiedComesBackByReadOrPaste)
{
    ScratchDir dir;
    CGuiWindow* window = OpenLab();
    ASSERT_NE(window, nullptr);
    SetValue(CWaveGeneratorGui::kWaveId, 21.0f); // "Saw 1"
    SetValue(CWaveGeneratorGui::kFirstHarmonicId + 2, 0.4f);
    SetValue(CWaveGeneratorGui::kPwmId, 0.3f);
    SetValue(CWaveGeneratorGui::kSaturationId, 0.25f);
    SetValue(CWaveGeneratorGui::kPhaseId, 0.2f); // stored without a control
    SetValue(CWaveGeneratorGui::kMetalId, 0.7f);
    const std::vector<float> values = ValuesOf(Generator());
    const std::vector<float> wave = RebuiltWave();

    m_chosenPath = dir.File("saw.vmw");
    Click(BarOf(window)[kWriteButton]);
    ASSERT_TRUE(std::filesystem::exists(m_chosenPath));
    Click(WaveMgr()->GetRandomButton());
    ASSERT_NE(ValuesOf(Generator()), values);
    Click(BarOf(window)[kReadButton]);
    EXPECT_EQ(ValuesOf(Generator()), values);
    EXPECT_EQ(RebuiltWave(), wave);

    Click(BarOf(window)[kCopyButton]);
    Click(WaveMgr()->GetRandomButton());
    ASSERT_NE(ValuesOf(Generator()), values);
    Click(BarOf(window)[kPasteButton]);
    EXPECT_EQ(ValuesOf(Generator()), values);
    EXPECT_EQ(RebuiltWave(), wave);

    // A cancelled read changes nothing.
    Click(WaveMgr()->GetRandomButton());
    const std::vector<float> invented = ValuesOf(Generator());
    m_chosenPath.clear();
    Click(BarOf(window)[kReadButton]);
    EXPECT_EQ(ValuesOf(Generator()), invented);
    Tick();
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CWaveLabWindowTest, TheWaveDisplayShowsTheWaveOfALoadedProgramAndOfARebuildAtTheNextTick)
{
    guihost::X11TestDisplay x11;
    ASSERT_TRUE(x11.IsOpen());
    ASSERT_NE(OpenLabInSight(), nullptr);
    CGuiCurveDisplayWithMenu& display = *WaveMgr()->GetWaveDisplay();
    const auto shownAfterTheTick = [&]
    {
        Tick();
        RunEventLoop(200);
        const Columns painted = PaintedColumns(display);
        EXPECT_EQ(ScreenColumns(x11, display), painted);
        return painted;
    };
    // The program as the host saved it, then an edit of its harmonics.
    void* chunk = nullptr;
    const std::vector<std::uint8_t> saved = [&]
    {
        const int size = m_plugIn->getChunk(&chunk, true);
        const auto* bytes = static_cast<const std::uint8_t*>(chunk);
        return std::vector<std::uint8_t>(bytes, bytes + size);
    }();
    ASSERT_FALSE(saved.empty());
    for (int i = 0; i < CWaveGeneratorGui::kHarmonicCount; ++i)
        SetValue(CWaveGeneratorGui::kFirstHarmonicId + i, i % 3 == 0 ? 0.9f : 0.0f);
    const std::vector<float> edited = RebuiltWave();
    const Columns editedColumns = shownAfterTheTick();

    std::vector<std::uint8_t> load = saved;
    m_plugIn->setChunk(load.data(), static_cast<int>(load.size()), true);
    ASSERT_NE(RebuiltWave(), edited);
    EXPECT_NE(shownAfterTheTick(), editedColumns);

    // A change on another thread, rendered by the rebuild service there: only the tick tells the display.
    // (A loop of the toolkit would run the editor's timer: what was asked for is painted here without it.)
    const Columns loadedColumns = PaintedColumns(display);
    const int fetches = display.GetCurveFetchCount();
    std::thread(
        [this]
        {
            SetValue(CWaveGeneratorGui::kFirstHarmonicId + 4, 0.7f);
            m_plugIn->GetRebuildService().RunPending();
        })
        .join();
    wxTheApp->ProcessPendingEvents();
    display.Update();
    EXPECT_EQ(display.GetCurveFetchCount(), fetches) << "repainted before the tick";
    EXPECT_NE(shownAfterTheTick(), loadedColumns);
}
