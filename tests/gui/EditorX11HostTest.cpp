// The editor in a plain X11 host, as Linux hosts run it: the built Virmol.so loaded from its file, the editor
// opened in a window of ours under Xvfb (no window manager), screenshots kept beside the test binary.

#include "plugin/EditorLibraryAbi.h"
#include "tests/gui/EditorX11HostFixture.h"
#include "tests/support/AudioAnalysis.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace x11hosttest;

namespace
{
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

// The variable VIRMOL_EDITOR chooses where the editor runs: "inprocess", or a value it does not know (said in
// the log), opens the editor in the host's process where the host can take it. Once made there, the editor
// stays there for the instance's life, whatever the variable says at later opens ("process" included; the
// editor process's own tests are in tests/plugin/EditorProcessTest.cpp).
TEST_F(EditorX11HostTest, TheVariableChoosesTheHostsProcessAndAnEditorMadeThereStaysThere)
{
    struct Case
    {
        const char* variable;
        const char* later; // the variable at the second open: a new choice would log a line for it
        std::string logged;
    };
    const Case cases[] = {
        {"inprocess", "process", ""},
        {"sideways", "process",
         "CEditorProxy::open() VIRMOL_EDITOR=sideways ignored: neither inprocess nor process\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variable);
        setenv("VIRMOL_EDITOR", c.variable, 1);
        auto host = MakeHost();
        ASSERT_NE(host->Plugin(), nullptr);
        const unsigned long window = OpenInNewHostWindow(*host);
        ASSERT_NE(window, 0u);
        ExpectStripesAt(0, 0);
        ExpectStripesAt(869, 649);
        host->Close();
        setenv("VIRMOL_EDITOR", c.later, 1);
        EXPECT_EQ(host->Open(window), 1);
        host->IdleFor(kSettleMs);
        ExpectStripesAt(0, 1);
        host->Close();
        host->Plugin()->Close();
        m_x11->DestroyWindow(window);

        EXPECT_EQ(virmoltest::TakeEditorProxyLines(DataDirectory()), c.logged);
    }
    unsetenv("VIRMOL_EDITOR");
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

// The editor is kept between a close and the next open: a value the host changes meanwhile shows at that
// open, as a new editor would show it.
TEST_F(EditorX11HostTest, AValueTheHostChangesWhileTheEditorIsClosedShowsAtTheNextOpen)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    const auto rateRow = [&] { return RateRowPixels(*m_x11); };
    const auto reopenWith = [&](unsigned long window, float rate)
    {
        host->Close();
        host->IdleFor(100);
        host->Plugin()->SetParameter(kLfo1Rate, rate);
        EXPECT_EQ(host->Open(window), 1);
        host->IdleFor(kSettleMs);
    };
    host->Plugin()->SetParameter(kLfo1Rate, 0.0f);
    const unsigned long window = OpenInNewHostWindow(*host);
    ASSERT_NE(window, 0u);
    const std::vector<Rgb> slowest = rateRow();
    reopenWith(window, 1.0f);
    EXPECT_NE(rateRow(), slowest);
    reopenWith(window, 0.0f);
    EXPECT_EQ(rateRow(), slowest);
    host->Close();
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
    // The toolkit's helper threads of the first open may end later; none may be added.
    EXPECT_LE(ThreadCount(), threads);
#if !defined(__SANITIZE_ADDRESS__) // its quarantine keeps freed memory; its leak check at exit covers this
    // Nothing kept per cycle: 100 frames left behind with their widgets and windows would show far above
    // this.
    EXPECT_LT(ResidentBytes() - resident, 8L << 20);
#else
    (void)resident;
#endif
}

namespace
{
// What a call writes to the process's standard error (the toolkit's warnings and criticals go there).
std::string StandardErrorOf(const std::function<void()>& call)
{
    std::fflush(stderr);
    char path[] = "/tmp/virmol-stderr-XXXXXX";
    const int captured = mkstemp(path);
    const int saved = dup(STDERR_FILENO);
    if (captured < 0 || saved < 0)
        return "cannot capture standard error";
    dup2(captured, STDERR_FILENO);
    call();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(captured);
    const std::string text = virmoltest::ReadFile(path);
    unlink(path);
    return text;
}
} // namespace

// A host that destroys its window (and the editor's inside it) before effEditClose, at once or after idling
// on, with an editor opened anew or one kept from an earlier close: the close prints nothing (no warning of
// windows hidden or made under a dead parent), and the editor still opens in the host's next window.
TEST_F(EditorX11HostTest, AHostThatDestroysItsWindowFirstDoesNotTakeTheEditorDown)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    struct Case
    {
        int idleBeforeCloseMs;
        bool keptFromAnEarlierClose;
    };
    for (const Case& c : {Case{0, false}, Case{200, false}, Case{0, true}, Case{200, true}})
    {
        SCOPED_TRACE(testing::Message() << c.idleBeforeCloseMs << (c.keptFromAnEarlierClose ? " kept" : ""));
        if (c.keptFromAnEarlierClose)
        {
            ASSERT_NE(OpenInNewHostWindow(*host), 0u);
            host->Close(); // the window lives on: the editor is kept for the next open
        }
        const unsigned long window = OpenInNewHostWindow(*host);
        ASSERT_NE(window, 0u);
        m_x11->DestroyWindow(window);
        if (c.idleBeforeCloseMs > 0)
            host->IdleFor(c.idleBeforeCloseMs);
        const std::string printed = StandardErrorOf([&] { host->Close(); });
        EXPECT_EQ(printed, "");
        host->IdleFor(100);
    }

    // The editor still opens in the host's next window.
    const unsigned long next = MakeHostWindow();
    EXPECT_EQ(host->Open(next), 1);
    host->IdleFor(kSettleMs);
    ExpectStripesAt(kBareX, kBareY);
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
    // First editor, where the second does not cover it; second editor, on top.
    EXPECT_EQ(m_x11->Pixel(kBareX, kBareY), kBareY % 2 == 0 ? kEvenRow : kOddRow);
    EXPECT_EQ(m_x11->Pixel(300 + kBareX, 300 + kBareY + 1), (kBareY + 1) % 2 == 0 ? kEvenRow : kOddRow);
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
    // The editor takes the keyboard when it handles the click, and the key reaches it when the toolkit gets
    // to it: all awaited, since the sanitizer builds take their time with every event while blocks render.
    // The click goes where the editor shows (not to the host's window under an editor not drawn yet), and
    // again if the toolkit lost it on its way.
    const auto shown = [&]
    { return m_x11->Pixel(kHostX + kBareX, kHostY + kBareY) == (kBareY % 2 == 0 ? kEvenRow : kOddRow); };
    ASSERT_TRUE(IdleUntil(*host, shown, 20000));
    const auto focused = [&] { return m_x11->HasFocusWithin(window); };
    for (int click = 0; click < 4 && !focused(); ++click)
    {
        m_x11->Click(kHostX + kBareX, kHostY + kBareY);
        IdleUntil(*host, focused, 5000);
    }
    ASSERT_TRUE(focused());
    m_x11->PressKey("a");
    const auto keyLogged = [&]
    {
        return virmoltest::ReadFile(DataDirectory() / "Virmol_0_Log.txt").find("OnComputerKeyDown(65)") !=
               std::string::npos;
    };
    EXPECT_TRUE(IdleUntil(*host, keyLogged, 20000));
    host->StopAudio();
    EXPECT_GT(host->RenderedBlocks(), 10);
    ExpectStripesAt(20, 20);
    host->Close();
    host->Plugin()->Close();
    // The click gave the editor the keyboard: the key reached the main window and the computer keyboard.
    const std::string log = virmoltest::ReadFile(DataDirectory() / "Virmol_0_Log.txt");
    EXPECT_NE(log.find("CPlugInGuiEnv::OnComputerKeyDown(65)"), std::string::npos)
        << log.substr(0, log.find("CParamContainerMgr::~"));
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
    // The editor kept from the first open comes back at the host window's origin, its floating frame with it.
    ExpectStripesAt(20, 20);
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

namespace
{
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A key held for a while, the host idling all along (the display's auto-repeat runs meanwhile).
void HoldKey(X11TestDisplay& x11, EditorTestHost& host, const char* key, int milliseconds,
             const char* modifier = nullptr)
{
    if (modifier != nullptr)
        x11.SetKey(modifier, true);
    x11.SetKey(key, true);
    host.IdleFor(milliseconds);
    x11.SetKey(key, false);
    if (modifier != nullptr)
        x11.SetKey(modifier, false);
    host.IdleFor(100);
}
} // namespace

TEST_F(EditorX11HostTest, TheComputerKeyboardPlaysThroughTheKeyboardWindowOnly)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    ASSERT_NE(OpenInNewHostWindow(*host), 0u);
    m_x11->Click(kHostX + kBareX, kHostY + kBareY); // the editor takes the keyboard
    host->IdleFor(100);
    HoldKey(*m_x11, *host, "d", 100); // the keyboard window is closed: nothing

    m_x11->Click(kHostX + kKeyboardTabX, kHostY + kTabY);
    host->IdleFor(300);
    ASSERT_NE(m_x11->FindShownTopLevel(kKeyboardTitle), 0u);
    Screenshot("keyboard-window");

    // 'd' held long enough for the display to repeat it: one note 60, heard at middle C.
    m_x11->SetKey("d", true);
    host->IdleFor(900);
    std::vector<float> left, right;
    ASSERT_TRUE(host->Plugin()->Render({}, 16384, 256, left, right)) << host->Plugin()->LastError();
    const audiotest::SpectrumReport report =
        audiotest::AnalyseSpectrum(audiotest::Slice(left, 8192, 16384), 8192, 44100.0, 261.6);
    EXPECT_NEAR(report.fundamentalHz, 261.6, 2.0);
    m_x11->SetKey("d", false);
    host->IdleFor(100);

    HoldKey(*m_x11, *host, "d", 100, "Control_L");
    HoldKey(*m_x11, *host, "l", 100, "Shift_L");
    // Closing the window with a key held releases its note.
    m_x11->SetKey("g", true);
    host->IdleFor(100);
    m_x11->Click(kHostX + kKeyboardTabX, kHostY + kTabY);
    host->IdleFor(200);
    m_x11->SetKey("g", false);
    host->IdleFor(100);
    EXPECT_EQ(m_x11->FindShownTopLevel(kKeyboardTitle), 0u);
    host->Close();
    host->Plugin()->Close();

    const std::string log = virmoltest::ReadFile(DataDirectory() / "Virmol_0_Log.txt");
    EXPECT_EQ(CountOf(log, "CGuiKeyboard: note on 60 100"), 1)
        << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_EQ(CountOf(log, "CGuiKeyboard: note off 60"), 1);
    EXPECT_EQ(CountOf(log, "CGuiKeyboard: note on 48 100"), 1);
    EXPECT_EQ(CountOf(log, "CGuiKeyboard: note off 48"), 1);
    EXPECT_EQ(CountOf(log, "CGuiKeyboard: note on 83 100"), 1);
    EXPECT_EQ(CountOf(log, "CGuiKeyboard: note off 83"), 1);
    EXPECT_EQ(CountOf(log, "CGuiKeyboard: note on 64 100"), 1);
    EXPECT_EQ(CountOf(log, "CGuiKeyboard: note off 64"), 1);
    EXPECT_EQ(CountOf(log, "CGuiKeyboard: note on"), 4);
}

TEST_F(EditorX11HostTest, TheMainWindowShowsItsTabsLogoAndPanels)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    ASSERT_NE(OpenInNewHostWindow(*host), 0u);
    Screenshot("main-window");
    const auto isMainStripe = [&](int x, int y)
    {
        const Rgb pixel = m_x11->Pixel(kHostX + x, kHostY + y);
        return pixel == kEvenRow || pixel == kOddRow;
    };
    // Every tab bitmap at its x, the logo at its place: across each, a row of the editor is mostly not the
    // window's stripes (white is the bitmaps' mask, so a few pixels show them).
    const auto paintedOf = [&](int x, int y, int width)
    {
        int painted = 0;
        for (int i = 0; i < width; ++i)
            painted += isMainStripe(x + i, y) ? 0 : 1;
        return painted;
    };
    for (const int x : {10, 95, 180, 265, 350, 435, 520})
        EXPECT_GT(paintedOf(x, 8, 80), 40) << x;
    for (const int x : {605, 625})
        EXPECT_GT(paintedOf(x, 8, 15), 8) << x;
    EXPECT_GT(paintedOf(678, 5 + 20, 182), 30);
    EXPECT_GT(paintedOf(678, 5 + 40, 182), 15);
    // Each panel's own stripes in its bottom right corner, clear of its controls: two alternating colours
    // unlike the main window's, the same in every panel.
    const std::pair<int, int> corners[] = {{427, 462}, {857, 222}, {732, 462}, {857, 462},
                                           {327, 636}, {612, 636}, {857, 636}};
    const Rgb even = m_x11->Pixel(kHostX + 427, kHostY + 462);
    for (const auto& [x, y] : corners) // even rows of the editor
    {
        EXPECT_FALSE(isMainStripe(x, y)) << x << "," << y;
        EXPECT_EQ(m_x11->Pixel(kHostX + x, kHostY + y), even) << x << "," << y;
        EXPECT_FALSE(m_x11->Pixel(kHostX + x, kHostY + y + 1) == even) << x << "," << y + 1;
    }
    host->Close();
}

namespace
{
// The program panel in the main window, and its buttons' centres inside it.
constexpr int kProgramPanelX = 440;
constexpr int kProgramPanelY = 75;
constexpr int kPanelNextX = 218 + 3;
constexpr int kPanelPreviousX = 210 + 3;
constexpr int kPanelBankX = 226 + 12;
constexpr int kPanelButtonsY = 10 + 5;
constexpr const char* kBankTitle = "Preset Bank";
} // namespace

TEST_F(EditorX11HostTest, TheProgramPanelsButtonsChangeTheProgramAndOpenTheBankInTheHost)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    ASSERT_NE(OpenInNewHostWindow(*host), 0u);
    const auto program = [&] { return static_cast<int>(host->Plugin()->Dispatch(vst::effGetProgram)); };
    const auto click = [&](int x, int y)
    {
        m_x11->Click(kHostX + kProgramPanelX + x, kHostY + kProgramPanelY + y);
        host->IdleFor(2 * kTimerPeriodMs);
    };
    ASSERT_EQ(program(), 0);
    click(kPanelPreviousX, kPanelButtonsY); // nothing before the first
    EXPECT_EQ(program(), 0);
    click(kPanelNextX, kPanelButtonsY);
    click(kPanelNextX, kPanelButtonsY);
    EXPECT_EQ(program(), 2);
    click(kPanelPreviousX, kPanelButtonsY);
    EXPECT_EQ(program(), 1);

    EXPECT_EQ(m_x11->FindShownTopLevel(kBankTitle), 0u);
    click(kPanelBankX, kPanelButtonsY);
    const unsigned long bank = m_x11->FindShownTopLevel(kBankTitle);
    ASSERT_NE(bank, 0u);
    int width = 0, height = 0;
    m_x11->Size(bank, width, height);
    EXPECT_GE(width, 170);
    EXPECT_GE(height, 610);
    Screenshot("preset-bank-window");
    // The bank's number button of program 6 (the rows start at y 30, 18 apart; the numbers at x 10).
    int x = 0, y = 0;
    m_x11->ScreenPosition(bank, x, y);
    m_x11->Click(x + (width - 170) / 2 + 16, y + (height - 610) + 30 + 18 * 5 + 6);
    host->IdleFor(2 * kTimerPeriodMs);
    EXPECT_EQ(program(), 5);
    click(kPanelBankX, kPanelButtonsY);
    EXPECT_EQ(m_x11->FindShownTopLevel(kBankTitle), 0u);
    host->Close();
}

namespace
{
// Host threads that keep the instance busy while the test's thread opens and closes the editor: programs,
// sample rates and parameters from three threads of their own, blocks rendered and automated on a fourth. A
// rate change rebuilds every table that follows the rate, and a program applies every parameter: a few of
// them each second, so that the sanitizer's build gets through them.
class BusyHost
{
public:
    explicit BusyHost(EditorTestHost& host) : m_host(host)
    {
        m_host.StartAudio(1);
        vsthost::HostedPlugin& plugin = *m_host.Plugin();
        Repeat(250, [&plugin](int round) { plugin.Dispatch(vst::effSetProgram, 0, round % 5); });
        Repeat(
            1000, [&plugin](int round)
            { plugin.Dispatch(vst::effSetSampleRate, 0, 0, nullptr, round % 2 == 0 ? 48000.0f : 44100.0f); });
        Repeat(10,
               [&plugin](int round)
               {
                   for (int index = 0; index < plugin.Effect()->numParams; ++index)
                       plugin.SetParameter(index, static_cast<float>((round + index) % 13) / 12.0f);
               });
    }
    ~BusyHost() { Stop(); }
    BusyHost(const BusyHost&) = delete;
    BusyHost& operator=(const BusyHost&) = delete;

    void Stop()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
        m_host.StopAudio();
    }

private:
    // Calls action on a thread of its own every periodMs until Stop.
    void Repeat(int periodMs, std::function<void(int round)> action)
    {
        m_threads.emplace_back(
            [this, periodMs, action = std::move(action)]
            {
                for (int round = 0; !m_stop; ++round)
                {
                    action(round);
                    for (int waited = 0; waited < periodMs && !m_stop; waited += 10)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
    }

    EditorTestHost& m_host;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};
} // namespace

// The editor opens and closes, and its timer and repaints run, while host threads change programs, rates and
// parameters and blocks render: the ThreadSanitizer build runs this (label threads) and must report nothing.
TEST_F(EditorX11HostTest, TheEditorOpensAndClosesWhileHostThreadsChangeProgramsRatesAndParameters)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    const unsigned long window = MakeHostWindow();
    ASSERT_EQ(host->Open(window), 1); // the toolkit starts before the traffic does
    host->IdleFor(kSettleMs);
    host->Close();
    {
        BusyHost busy(*host);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int cycle = 0; std::chrono::steady_clock::now() < end; ++cycle)
        {
            ASSERT_EQ(host->Open(window), 1) << cycle;
            host->IdleFor(2 * kTimerPeriodMs);
            host->Close();
            host->Idle();
        }
    }
    // Suspended, two host threads: one sets a few programs, the other parameters meanwhile.
    host->Plugin()->Stop();
    ASSERT_EQ(host->Open(window), 1);
    std::atomic<bool> programsSet{false};
    std::thread programs(
        [&]
        {
            for (const int program : {1, 2, 3})
                host->Plugin()->Dispatch(vst::effSetProgram, 0, program);
            programsSet = true;
        });
    const int count = host->Plugin()->Effect()->numParams;
    for (int round = 0; !programsSet; ++round)
        host->Plugin()->SetParameter(round % count, static_cast<float>(round % 7) / 6.0f);
    programs.join();
    host->IdleFor(2 * kTimerPeriodMs);
    host->Close();
    host->Plugin()->Start();
}

namespace
{
// Oscillator 1's "Mod Type" menu in the main window (46 by 11 at 133, 126): PWM, Hard Sync, FM, FM Noise.
constexpr int kModTypeLeft = 133;
constexpr int kModTypeTop = 126;
constexpr int kModTypeWidth = 46;
constexpr int kModTypeHeight = 11;
constexpr int kModTypeEntries = 4;
// An idle call that has not returned after this long is taken for one held by a menu's loop of its own.
constexpr int kIdleHangMs = 5000;

// What the screen shows in a rectangle, row by row.
std::vector<Rgb> PixelsOf(X11TestDisplay& x11, int left, int top, int width, int height)
{
    std::vector<Rgb> pixels;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            pixels.push_back(x11.Pixel(x, y));
    return pixels;
}

// One effEditIdle, watched: a call still running after kIdleHangMs is let go by an Escape key (which closes a
// pop-up menu's own loop), so that a call held by a menu fails the test instead of hanging it. True when the
// call returned by itself.
bool IdleReturnsByItself(EditorTestHost& host)
{
    std::atomic<bool> returned{false};
    std::atomic<bool> rescued{false};
    std::thread watchdog(
        [&]
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIdleHangMs);
            while (!returned && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (returned)
                return;
            rescued = true;
            X11TestDisplay own; // a connection of this thread's own
            while (!returned)
            {
                own.PressKey("Escape");
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    host.Idle();
    returned = true;
    watchdog.join();
    return !rescued;
}

// Idle calls every 20 ms for the given time, each watched; false when one did not return by itself.
bool IdleForWatched(EditorTestHost& host, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (!IdleReturnsByItself(host))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(EditorTestHost::kIdlePeriodMs));
    }
    return true;
}

// The pop-up on the screen now that was not there before (the toolkit keeps a tiny one off the screen while a
// menu holds the pointer); 0 when there is none.
unsigned long NewPopUp(X11TestDisplay& x11, const std::vector<unsigned long>& before)
{
    for (unsigned long window : x11.ShownPopUps())
    {
        int x = 0, y = 0, width = 0, height = 0;
        x11.ScreenPosition(window, x, y);
        x11.Size(window, width, height);
        if (x >= 0 && y >= 0 && width > 20 && height > 20 &&
            std::find(before.begin(), before.end(), window) == before.end())
            return window;
    }
    return 0;
}
} // namespace

// A click on an option menu opens it without holding the host's idle call: every effEditIdle returns while
// the menu stays open (a host that is no GLib program goes on drawing and answering), and the choice the
// user makes later still applies.
TEST_F(EditorX11HostTest, AnOpenOptionMenuLeavesTheIdleCallFreeAndALaterChoiceApplies)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    ASSERT_NE(OpenInNewHostWindow(*host), 0u);
    const auto shownChoice = [&]
    { return PixelsOf(*m_x11, kHostX + kModTypeLeft, kHostY + kModTypeTop, kModTypeWidth, kModTypeHeight); };
    std::vector<Rgb> shown = shownChoice(); // "PWM"
    for (const int item : {1, 2})
    {
        SCOPED_TRACE(item);
        const std::vector<unsigned long> before = m_x11->ShownPopUps();
        // A user's click: the button goes down and comes up a moment later, and the menu opens. The release
        // comes soon after the press, as a user's does, whatever the editor has handled by then: the toolkit
        // takes a release more than half a second after the press that opened a menu for the end of a drag
        // through it, and closes the menu.
        m_x11->MovePointer(kHostX + kModTypeLeft + kModTypeWidth / 2,
                           kHostY + kModTypeTop + kModTypeHeight / 2);
        m_x11->SetButton(true);
        bool idleFree = IdleReturnsByItself(*host);
        std::this_thread::sleep_for(std::chrono::milliseconds(EditorTestHost::kIdlePeriodMs));
        m_x11->SetButton(false);
        unsigned long menu = 0;
        for (int call = 0; call < 100 && idleFree && menu == 0; ++call)
        {
            idleFree = IdleReturnsByItself(*host);
            std::this_thread::sleep_for(std::chrono::milliseconds(EditorTestHost::kIdlePeriodMs));
            menu = NewPopUp(*m_x11, before);
        }
        ASSERT_TRUE(idleFree) << "the idle call waited for the menu";
        ASSERT_NE(menu, 0u) << "no menu opened";
        // The menu stays open while the host goes on calling.
        ASSERT_TRUE(IdleForWatched(*host, 300)) << "the idle call waited for the menu";
        EXPECT_EQ(NewPopUp(*m_x11, before), menu);
        if (item == 1)
            Screenshot("option-menu-open");

        int x = 0, y = 0, width = 0, height = 0;
        m_x11->ScreenPosition(menu, x, y);
        m_x11->Size(menu, width, height);
        const int itemY = y + height * (2 * item + 1) / (2 * kModTypeEntries);
        m_x11->MovePointer(x + width / 2, itemY);
        ASSERT_TRUE(IdleForWatched(*host, 200));
        m_x11->Click(x + width / 2, itemY);
        ASSERT_TRUE(IdleForWatched(*host, 300));
        EXPECT_EQ(NewPopUp(*m_x11, before), 0u) << "the choice closes the menu";
        // The control shows the item chosen ("Hard Sync", then "FM"): the choice reached the parameter.
        const std::vector<Rgb> now = shownChoice();
        EXPECT_NE(now, shown);
        shown = now;
    }
    host->Close();
}

namespace
{
// The main window's tab buttons, left to right, and the title of the window each opens.
struct TabWindow
{
    int x;
    const char* title;
};
constexpr TabWindow kTabWindows[] = {
    {10, "Global Parameters"}, {95, "Custom Waves"}, {180, "Wave Shapers"}, {265, "Envelopes"},
    {350, "Sequencers"},       {435, "Keyboard"},    {520, "Info"}};
constexpr int kTabWidth = 80;
} // namespace

// Each tab button pressed with the pointer opens its window and pressed again closes it; the Sequencers
// window is kept as a screenshot. A window that opened over the tab row is moved aside first, as a user
// would.
TEST_F(EditorX11HostTest, EachTabButtonPressedWithThePointerOpensItsWindowAndClosesItAgain)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    ASSERT_NE(OpenInNewHostWindow(*host), 0u);
    for (const TabWindow& tab : kTabWindows)
    {
        SCOPED_TRACE(tab.title);
        const auto shown = [&] { return m_x11->FindShownTopLevel(tab.title) != 0; };
        ASSERT_FALSE(shown());
        m_x11->Click(kHostX + tab.x + kTabWidth / 2, kHostY + kTabY);
        ASSERT_TRUE(IdleUntil(*host, shown));
        host->IdleFor(kTimerPeriodMs); // painted
        if (std::string(tab.title) == "Sequencers")
            Screenshot("sequencers-window");
        const unsigned long window = m_x11->FindShownTopLevel(tab.title);
        int x = 0, y = 0;
        m_x11->ScreenPosition(window, x, y);
        if (y <= kHostY + kTabY)
            m_x11->MoveWindow(window, x, kHostY + 100);
        m_x11->Click(kHostX + tab.x + kTabWidth / 2, kHostY + kTabY);
        EXPECT_TRUE(IdleUntil(*host, [&] { return !shown(); }));
    }
    host->Close();
}
