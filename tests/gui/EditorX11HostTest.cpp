// The editor in a plain X11 host, as Linux hosts run it: the built Virmol.so loaded from its file, the editor
// opened in a window of ours under Xvfb (no window manager), screenshots kept beside the test binary.

#include "gui/library/EditorLibraryAbi.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/guihost/EditorTestHost.h"
#include "tests/support/guihost/X11TestDisplay.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

using guihost::EditorTestHost;
using guihost::Rgb;
using guihost::X11TestDisplay;

namespace
{
constexpr int kHostX = 40;
constexpr int kHostY = 30;
constexpr int kEditorWidth = 870;
constexpr int kEditorHeight = 650;
// The main window's stripes: even rows, odd rows.
constexpr Rgb kEvenRow{25, 25, 25};
constexpr Rgb kOddRow{40, 40, 40};
// The host's own window colour, distinct from anything the editor paints.
constexpr Rgb kHostColour{200, 30, 160};
// The editor's timer: what follows the host's window happens at its ticks.
constexpr int kTimerPeriodMs = 100;
// Long enough for the toolkit's first paint and the timer's first ticks.
constexpr int kSettleMs = 400;

// Resident memory of this process in bytes.
long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

int ThreadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return count;
}

class EditorX11HostTest : public virmoltest::PluginTest
{
protected:
    void SetUp() override
    {
        // PluginTest runs headless; the editor's tests need the display the CI started (Xvfb).
        const char* display = std::getenv("DISPLAY");
        m_display = display != nullptr ? display : "";
        virmoltest::PluginTest::SetUp();
        ASSERT_FALSE(m_display.empty()) << "GUI tests need DISPLAY (scripts/test.sh starts Xvfb)";
        setenv("DISPLAY", m_display.c_str(), 1);
        m_x11 = std::make_unique<X11TestDisplay>();
        ASSERT_TRUE(m_x11->IsOpen()) << "cannot open display " << m_display;
    }

    std::unique_ptr<EditorTestHost> MakeHost()
    {
        auto host = std::make_unique<EditorTestHost>(*m_library);
        EXPECT_NE(host->Plugin(), nullptr) << host->Error();
        return host;
    }

    // The host's window for one editor, at (kHostX, kHostY), a little larger than the editor.
    unsigned long MakeHostWindow() { return m_x11->CreateHostWindow(kHostX, kHostY, 900, 700, kHostColour); }

    // A host window with the editor open in it and painted; 0 when the editor did not open.
    unsigned long OpenInNewHostWindow(EditorTestHost& host)
    {
        const unsigned long window = MakeHostWindow();
        if (host.Open(window) != 1)
            return 0;
        host.IdleFor(kSettleMs);
        return window;
    }

    void Screenshot(const std::string& name)
    {
        const std::filesystem::path folder = std::filesystem::path(VIRMOL_GUI_ARTEFACTS_DIR);
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(m_x11->Screenshot((folder / (name + ".png")).string()));
    }

    // The stripes at a point of the editor that sits at the host window's origin.
    void ExpectStripesAt(int x, int y)
    {
        EXPECT_EQ(m_x11->Pixel(kHostX + x, kHostY + y), y % 2 == 0 ? kEvenRow : kOddRow) << x << "," << y;
    }

    std::string m_display;
    std::unique_ptr<X11TestDisplay> m_x11;
};

// The editor opens its test floating window while this lives (no control of the editor opens one yet).
class EditorX11FloatingFrameTest : public EditorX11HostTest
{
protected:
    static constexpr const char* kFloatingTitle = "Floating test window";

    void SetUp() override
    {
        setenv(editorlib::kTestFloatingWindowVariable, "1", 1);
        EditorX11HostTest::SetUp();
    }
    void TearDown() override
    {
        EditorX11HostTest::TearDown();
        unsetenv(editorlib::kTestFloatingWindowVariable);
    }

    unsigned long FloatingFrame() { return m_x11->FindShownTopLevel(kFloatingTitle); }

    // Without a window manager the toolkit draws the mini frame's caption and close box itself: the box sits
    // in the caption's top-right corner.
    void ClickCloseBox(unsigned long frame)
    {
        int x = 0, y = 0, width = 0, height = 0;
        m_x11->ScreenPosition(frame, x, y);
        m_x11->Size(frame, width, height);
        m_x11->Click(x + width - 9, y + 7);
    }
};
} // namespace

TEST_F(EditorX11HostTest, OpenShowsTheStripedMainWindowAtTheHostWindowsOrigin)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    EXPECT_NE(host->Plugin()->Effect()->flags & vst::effFlagsHasEditor, 0);
    vst::ERect rect{};
    ASSERT_TRUE(host->GetRect(rect));
    EXPECT_EQ(rect.right - rect.left, 300);
    EXPECT_EQ(rect.bottom - rect.top, 200);

    const unsigned long window = MakeHostWindow();
    EXPECT_EQ(host->Open(window), 1);
    host->IdleFor(kSettleMs);
    Screenshot("editor-open");
    for (const auto& [x, y] : {std::pair{0, 0}, {0, 1}, {435, 324}, {435, 325}, {869, 648}, {869, 649}})
        ExpectStripesAt(x, y);
    // Just outside the editor the host's window shows.
    EXPECT_EQ(m_x11->Pixel(kHostX + kEditorWidth, kHostY + 10), kHostColour);
    EXPECT_EQ(m_x11->Pixel(kHostX + 10, kHostY + kEditorHeight), kHostColour);

    ASSERT_TRUE(host->GetRect(rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, kEditorWidth);
    EXPECT_EQ(rect.bottom, kEditorHeight);

    host->Close();
    host->Plugin()->Close();
    const std::string log = virmoltest::ReadFile(DataDirectory() / "Virmol_0_Log.txt");
    EXPECT_NE(log.find("CGuiEnv::open("), std::string::npos);
    EXPECT_NE(log.find(") normal host, m_pPluginFrame x=0, y=0, w="), std::string::npos);
    EXPECT_NE(log.find("CGuiEnv::close() normal host"), std::string::npos);
}

TEST_F(EditorX11HostTest, DoubleOpenAndCloseAreHarmlessAndTheHostWindowOutlivesTheEditor)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    const unsigned long window = MakeHostWindow();
    EXPECT_EQ(host->Open(window), 1);
    EXPECT_EQ(host->Open(window), 1); // already open: nothing changes
    host->IdleFor(kSettleMs);
    EXPECT_EQ(m_x11->Children(window).size(), 1u);
    host->Close();
    host->Close();
    host->IdleFor(100);

    EXPECT_TRUE(m_x11->WindowExists(window));
    EXPECT_TRUE(m_x11->Children(window).empty());
    m_x11->ClearWindow(window);
    host->IdleFor(200);
    Screenshot("editor-closed");
    EXPECT_EQ(m_x11->Pixel(kHostX + 10, kHostY + 10), kHostColour); // no longer painted by us
}

TEST_F(EditorX11HostTest, HundredOpenCloseCyclesLeaveNoWindowAndNoThreadBehind)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    const unsigned long window = MakeHostWindow();
    // The first cycle starts the toolkit (and its threads); the later ones must add nothing.
    ASSERT_EQ(host->Open(window), 1);
    host->IdleFor(60);
    host->Close();
    host->IdleFor(60);
    const int threads = ThreadCount();
    const size_t rootWindows = m_x11->Children(m_x11->Root()).size();
    auto cycles = [&](int count)
    {
        for (int cycle = 0; cycle < count; ++cycle)
        {
            ASSERT_EQ(host->Open(window), 1) << cycle;
            host->Idle();
            host->Close();
            host->Idle();
        }
    };
    cycles(10); // the toolkit's caches fill
    const long resident = ResidentBytes();
    cycles(100);
    host->IdleFor(100);
    EXPECT_TRUE(m_x11->Children(window).empty());
    EXPECT_EQ(m_x11->Children(m_x11->Root()).size(), rootWindows);
    EXPECT_EQ(ThreadCount(), threads);
#if !defined(__SANITIZE_ADDRESS__) // its quarantine keeps freed memory; its leak check at exit covers this
    // Nothing kept per cycle: 100 frames left behind with their widgets and windows would show far above
    // this.
    EXPECT_LT(ResidentBytes() - resident, 8L << 20);
#else
    (void)resident;
#endif
}

TEST_F(EditorX11HostTest, AHostThatDestroysItsWindowFirstDoesNotTakeTheEditorDown)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    const unsigned long window = OpenInNewHostWindow(*host);
    ASSERT_NE(window, 0u);
    m_x11->DestroyWindow(window);
    host->IdleFor(200);
    host->Close();
    host->IdleFor(100);

    // The editor still opens in the host's next window.
    const unsigned long next = MakeHostWindow();
    EXPECT_EQ(host->Open(next), 1);
    host->IdleFor(kSettleMs);
    ExpectStripesAt(10, 10);
    host->Close();
}

TEST_F(EditorX11HostTest, TwoInstancesWithTheirEditorsOpenAtOnce)
{
    auto first = MakeHost();
    auto second = MakeHost();
    ASSERT_NE(first->Plugin(), nullptr);
    ASSERT_NE(second->Plugin(), nullptr);
    const unsigned long left = m_x11->CreateHostWindow(0, 0, 880, 660, kHostColour);
    const unsigned long right = m_x11->CreateHostWindow(300, 300, 880, 660, kHostColour);
    ASSERT_EQ(first->Open(left), 1);
    ASSERT_EQ(second->Open(right), 1);
    for (int tick = 0; tick < kSettleMs / EditorTestHost::kIdlePeriodMs; ++tick)
    {
        first->IdleFor(EditorTestHost::kIdlePeriodMs);
        second->Idle();
    }
    Screenshot("two-editors");
    EXPECT_EQ(m_x11->Pixel(10, 10), kEvenRow);  // first editor, where the second does not cover it
    EXPECT_EQ(m_x11->Pixel(310, 311), kOddRow); // second editor, on top
    first->Close();
    EXPECT_EQ(m_x11->Children(left).size(), 0u);
    EXPECT_EQ(m_x11->Children(right).size(), 1u);
    second->Close();
}

TEST_F(EditorX11HostTest, TheEditorStaysOpenWhileAnotherThreadRendersAndAutomates)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    const unsigned long window = MakeHostWindow();
    ASSERT_EQ(host->Open(window), 1);
    host->StartAudio(0);
    host->IdleFor(kSettleMs);
    m_x11->Click(kHostX + 100, kHostY + 100);
    host->IdleFor(100); // the editor takes the keyboard when it handles the click
    m_x11->PressKey("a");
    host->IdleFor(200);
    host->StopAudio();
    EXPECT_GT(host->RenderedBlocks(), 10);
    ExpectStripesAt(20, 20);
    host->Close();
    host->Plugin()->Close();
    // The click gave the editor the keyboard: the key reached the main window.
    const std::string log = virmoltest::ReadFile(DataDirectory() / "Virmol_0_Log.txt");
    EXPECT_NE(log.find("CGuiWindow::OnKeyDown(65)"), std::string::npos)
        << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
}

TEST_F(EditorX11FloatingFrameTest, AFrameClosedWithItsCloseBoxIsClosedByTheUserAndOneClosedByTheEditorIsNot)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    const unsigned long window = OpenInNewHostWindow(*host);
    ASSERT_NE(window, 0u);
    Screenshot("floating-frame");
    ASSERT_NE(FloatingFrame(), 0u);
    host->Close();
    host->IdleFor(100);
    EXPECT_EQ(FloatingFrame(), 0u);

    ASSERT_EQ(host->Open(window), 1);
    host->IdleFor(kSettleMs);
    const unsigned long frame = FloatingFrame();
    ASSERT_NE(frame, 0u);
    ClickCloseBox(frame);
    host->IdleFor(200);
    EXPECT_EQ(FloatingFrame(), 0u);
    ExpectStripesAt(20, 20); // the editor itself stays
    host->Close();
    host->Plugin()->Close();

    const std::string log = virmoltest::ReadFile(DataDirectory() / "Virmol_0_Log.txt");
    const size_t byEditor = log.find("CTestFloatingWindowMgr: closed by the editor");
    const size_t byUser = log.find("CTestFloatingWindowMgr: closed by the user");
    ASSERT_NE(byEditor, std::string::npos) << log;
    ASSERT_NE(byUser, std::string::npos) << log;
    EXPECT_LT(byEditor, byUser);
    // Once, each: the user's close is not followed by a second one from the editor's close.
    EXPECT_EQ(log.find("CTestFloatingWindowMgr: closed", byUser + 1), std::string::npos);
}

TEST_F(EditorX11FloatingFrameTest, MovingTheHostsWindowMovesTheFloatingFrameAlongAtTheNextTick)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    const unsigned long window = OpenInNewHostWindow(*host);
    ASSERT_NE(window, 0u);
    const unsigned long frame = FloatingFrame();
    ASSERT_NE(frame, 0u);
    int frameX = 0, frameY = 0;
    m_x11->ScreenPosition(frame, frameX, frameY);

    constexpr int kDx = 70, kDy = 45;
    m_x11->MoveWindow(window, kHostX + kDx, kHostY + kDy);
    // One timer period and a little for the toolkit to carry the move out.
    host->IdleFor(kTimerPeriodMs + 3 * EditorTestHost::kIdlePeriodMs);
    m_x11->Sync();
    int movedX = 0, movedY = 0;
    m_x11->ScreenPosition(frame, movedX, movedY);
    EXPECT_EQ(movedX - frameX, kDx);
    EXPECT_EQ(movedY - frameY, kDy);
    Screenshot("floating-frame-moved");
    host->Close();
}
