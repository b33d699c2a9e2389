// The editor in a process of its own, the real Virmol.editor-process, in the X11 test host. Built twice: in
// virmol_gui_host_tests the host asks for it with VIRMOL_EDITOR=process; in virmol_gui_gtk2_host_tests the
// host carries GTK 2 in its process, loaded and started before the plug-in as Debian's Ardour 7 does, the
// variable is unset, and the plug-in's own look at its host chooses the process. Either way: the editor
// paints at the host window's origin at its size, values, gestures and programs travel both ways, what is
// played and edited in the editor is heard in the host's render, and no process is left behind.

#include "tests/gui/EditorX11HostFixture.h"
#include "tests/support/AudioAnalysis.h"

#include <dlfcn.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace x11hosttest;

#ifndef VIRMOL_TEST_HOST_CARRIES_GTK2
#define VIRMOL_TEST_HOST_CARRIES_GTK2 0
#endif

namespace
{
#if VIRMOL_TEST_HOST_CARRIES_GTK2
// GTK 2 in this process, initialised on the display, as a GTK 2 host has it before it loads any plug-in.
// Once per process: GTK 2 is never unloaded. Empty when that worked, else why not.
std::string StartGtk2()
{
    static const std::string error = []() -> std::string
    {
        void* gtk = dlopen("libgtk-x11-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (gtk == nullptr)
            return std::string("cannot load GTK 2: ") + dlerror();
        using InitCheck = int (*)(int*, char***);
        const auto initCheck = reinterpret_cast<InitCheck>(dlsym(gtk, "gtk_init_check"));
        int argc = 0;
        char** argv = nullptr;
        if (initCheck == nullptr || initCheck(&argc, &argv) == 0)
            return "GTK 2 does not start on DISPLAY";
        return "";
    }();
    return error;
}
constexpr const char* kPlaceReason = "the host runs GTK 2";
#else
constexpr const char* kPlaceReason = "VIRMOL_EDITOR=process";
#endif

class EditorProcessHostTest : public EditorX11HostTest
{
protected:
    void SetUp() override
    {
        EditorX11HostTest::SetUp();
        if (HasFatalFailure())
            return;
#if VIRMOL_TEST_HOST_CARRIES_GTK2
        unsetenv("VIRMOL_EDITOR");
        ASSERT_EQ(StartGtk2(), "");
#else
        setenv("VIRMOL_EDITOR", "process", 1);
#endif
    }

    void TearDown() override
    {
        unsetenv("VIRMOL_EDITOR");
        EditorX11HostTest::TearDown();
    }

    // The editor's top-left corner shows, no longer the host's colour.
    bool Painted()
    {
        return !(m_x11->Pixel(kHostX + 10, kHostY + 10) == kHostColour);
    }

    // The editor process: the one child of this process.
    int EditorProcess()
    {
        const std::vector<int> children = ChildProcesses();
        return children.size() == 1 ? children.front() : 0;
    }

    // The proxy's log lines of the instances closed so far (their logs are removed): the editor's place is
    // named once per instance, as the plug-in chose it.
    std::string PlaceLines()
    {
        return virmoltest::TakeEditorProxyLines(DataDirectory());
    }
    // The last lines of every instance's log (the plug-in's and the editor process's mirror), for a failure's
    // message.
    std::string LogTails(std::size_t lines = 30)
    {
        std::string tails;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(DataDirectory(), ignored))
        {
            const std::string name = entry.path().filename().string();
            if (name.find("_Log.txt") == std::string::npos)
                continue;
            const std::string log = virmoltest::ReadFile(entry.path());
            std::size_t start = log.size();
            for (std::size_t taken = 0; start > 0 && taken <= lines; ++taken)
                start = log.rfind('\n', start - 1) == std::string::npos ? 0 : log.rfind('\n', start - 1);
            tails += "--- " + name + "\n" + log.substr(start) + "\n";
        }
        return tails;
    }
    static std::string ExpectedPlaceLine()
    {
        return std::string("CEditorProxy::open() ") + kPlaceReason +
               ": the editor runs in a process of its own\n";
    }
};

constexpr double kRateHz = 44100.0;

// The left channel of a render of the given length.
std::vector<float> RenderSeconds(vsthost::HostedPlugin& plugin, const std::vector<vsthost::NoteEvent>& notes,
                                 double seconds)
{
    std::vector<float> left, right;
    EXPECT_TRUE(plugin.Render(notes, static_cast<int>(seconds * kRateHz), 256, left, right))
        << plugin.LastError();
    return left;
}

// The factory program whose envelope 1 opens the filter to its peak at 1500 (a beat is 1000) and closes it
// again, and a note held through it and let go at the end.
constexpr int kEnvelopeProgram = 25;
constexpr int kPeakTime = 1500;
const std::vector<vsthost::NoteEvent> kSweptNote = {{0, 48, 100, true}, {52000, 48, 0, false}};
// The envelopes' window and envelope 1's editor in it, from the window's corner: the x of time 0, the y of
// level 0, the height of full level, and the time one pixel spans.
constexpr int kEnvelopesTabX = 265 + 40;
constexpr const char* kEnvelopesTitle = "Envelopes";
constexpr int kEnvelope1X = 143;
constexpr int kEnvelope1BottomY = 131;
constexpr int kEnvelope1Height = 76;
constexpr int kEnvelopeUnitsPerPixel = 20;

// The program panel's name field in the main window.
std::vector<Rgb> ProgramNamePixels(X11TestDisplay& x11)
{
    return x11.Pixels(kHostX + 505, kHostY + 82, 130, 14);
}
} // namespace

// It shows at the host window's origin at the editor's size; a value the host sets shows in it; a drag on a
// gauge reaches the host as its edit gestures at its idle calls; a program the host selects shows its name;
// a close leaves no process behind.
TEST_F(EditorProcessHostTest, ShowsInTheHostsWindowAndTradesValuesGesturesAndProgramsBothWays)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    host->Plugin()->SetParameter(kLfo1Rate, 0.0f);
    const unsigned long window = OpenInNewHostWindow(*host);
    ASSERT_NE(window, 0u);
    ASSERT_NE(EditorProcess(), 0);
    vst::ERect rect{};
    ASSERT_TRUE(host->GetRect(rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, kEditorWidth);
    EXPECT_EQ(rect.bottom, kEditorHeight);
    ASSERT_TRUE(IdleUntil(*host, [&] { return Painted(); }));
    // The editor's own stripes at its corners, the host's colour just outside it.
    ASSERT_TRUE(IdleUntil(*host, [&] { return m_x11->Pixel(kHostX + kBareX, kHostY + kBareY) == kEvenRow; }));
    EXPECT_EQ(m_x11->Pixel(kHostX, kHostY), kEvenRow);
    EXPECT_EQ(m_x11->Pixel(kHostX + kEditorWidth - 1, kHostY + kEditorHeight - 1), kOddRow);
    EXPECT_EQ(m_x11->Pixel(kHostX + kEditorWidth, kHostY + 10), kHostColour);
    EXPECT_EQ(m_x11->Pixel(kHostX + 10, kHostY + kEditorHeight), kHostColour);
    Screenshot(VIRMOL_TEST_HOST_CARRIES_GTK2 ? "editor-process-gtk2-open" : "editor-process-open");
#if VIRMOL_TEST_HOST_CARRIES_GTK2
    // Nothing of the editor's toolkit came into the host's process (GTK 3 beside GTK 2 takes a host down).
    EXPECT_EQ(dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
#endif

    // The host's value reaches the editor's gauge.
    const std::vector<Rgb> slowest = RateRowPixels(*m_x11);
    host->Plugin()->SetParameter(kLfo1Rate, 1.0f);
    EXPECT_TRUE(IdleUntil(*host, [&] { return RateRowPixels(*m_x11) != slowest; }));
    host->Plugin()->SetParameter(kLfo1Rate, 0.0f);
    EXPECT_TRUE(IdleUntil(*host, [&] { return RateRowPixels(*m_x11) == slowest; }));

    // A drag up the Rate gauge: the host hears beginEdit(4), rising automate(4, v), endEdit(4).
    host->Plugin()->ClearLogs();
    constexpr int kGaugeX = editorlayout::kLfo1RateGaugeX, kGaugeY = editorlayout::kLfo1RateGaugeY;
    m_x11->MovePointer(kHostX + kGaugeX, kHostY + kGaugeY);
    m_x11->SetButton(true);
    for (int step = 1; step <= 10; ++step)
    {
        m_x11->MovePointer(kHostX + kGaugeX, kHostY + kGaugeY - 4 * step);
        host->IdleFor(30);
    }
    m_x11->SetButton(false);
    const auto ended = [&]
    {
        for (const vsthost::HostCall& call : host->Plugin()->CallLog())
            if (call.opcode == vst::audioMasterEndEdit)
                return true;
        return false;
    };
    ASSERT_TRUE(IdleUntil(*host, ended));
    std::vector<vst::int32> gestures;
    for (const vsthost::HostCall& call : host->Plugin()->CallLog())
    {
        if (call.opcode == vst::audioMasterBeginEdit || call.opcode == vst::audioMasterEndEdit)
        {
            gestures.push_back(call.opcode);
            EXPECT_EQ(call.index, kLfo1Rate);
        }
    }
    EXPECT_EQ(gestures, (std::vector<vst::int32>{vst::audioMasterBeginEdit, vst::audioMasterEndEdit}));
    const std::vector<vsthost::AutomationRecord> automated = host->Plugin()->AutomationLog();
    ASSERT_FALSE(automated.empty());
    for (std::size_t i = 0; i < automated.size(); ++i)
    {
        EXPECT_EQ(automated[i].index, kLfo1Rate);
        if (i > 0)
        {
            EXPECT_GE(automated[i].value, automated[i - 1].value);
        }
    }
    EXPECT_GT(automated.back().value, 0.0f);
    EXPECT_TRUE(IdleUntil(
        *host,
        [&] { return std::abs(host->Plugin()->GetParameter(kLfo1Rate) - automated.back().value) < 1e-4f; }));

    // A program the host selects shows its name in the program panel; back again, the first name shows as
    // it did.
    const std::vector<Rgb> firstName = ProgramNamePixels(*m_x11);
    host->Plugin()->Dispatch(vst::effSetProgram, 0, 1);
    EXPECT_TRUE(IdleUntil(*host, [&] { return ProgramNamePixels(*m_x11) != firstName; }));
    host->Plugin()->Dispatch(vst::effSetProgram, 0, 0);
    EXPECT_TRUE(IdleUntil(*host, [&] { return ProgramNamePixels(*m_x11) == firstName; }));

    host->Close();
    EXPECT_TRUE(IdleUntil(*host, [] { return ChildProcesses().empty(); }));
    EXPECT_EQ(m_x11->Pixel(kHostX + 10, kHostY + 10), kHostColour);
    host->Plugin()->Close();
    EXPECT_EQ(PlaceLines(), ExpectedPlaceLine());
}

// What is played and edited in the editor is heard in the host's render: a key of the computer keyboard,
// pressed while the editor's keyboard window is open, at its note; a point of an envelope dragged down in the
// envelopes' window, in the program the host selected meanwhile, as a lower filter at its time.
TEST_F(EditorProcessHostTest, WhatIsPlayedAndEditedInTheEditorIsHeardInTheHostsRender)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    ASSERT_NE(OpenInNewHostWindow(*host), 0u);
    ASSERT_TRUE(IdleUntil(*host, [&] { return Painted(); }));
    m_x11->Click(kHostX + kBareX, kHostY + kBareY); // the editor takes the keyboard
    host->IdleFor(100);
    m_x11->Click(kHostX + kKeyboardTabX, kHostY + kTabY);
    ASSERT_TRUE(IdleUntil(*host, [&] { return m_x11->FindShownTopLevel(kKeyboardTitle) != 0; }));
    EXPECT_LT(audiotest::Rms(RenderSeconds(*host->Plugin(), {}, 1.0)), 1e-4);

    // 'd': middle C, heard while it is held.
    m_x11->SetKey("d", true);
    host->IdleFor(900);
    const std::vector<float> held = RenderSeconds(*host->Plugin(), {}, 1.0);
    m_x11->SetKey("d", false);
    host->IdleFor(200);
    const audiotest::SpectrumReport report =
        audiotest::AnalyseSpectrum(audiotest::Slice(held, 0, 8192), 8192, kRateHz, 261.6);
    EXPECT_NEAR(report.fundamentalHz, 261.6, 2.0);
    m_x11->Click(kHostX + kKeyboardTabX, kHostY + kTabY);
    ASSERT_TRUE(IdleUntil(*host, [&] { return m_x11->FindShownTopLevel(kKeyboardTitle) == 0; }));

    // The host selects the program whose envelope 1 opens the filter; its peak is dragged to a quarter.
    host->Plugin()->Dispatch(vst::effSetProgram, 0, kEnvelopeProgram);
    RenderSeconds(*host->Plugin(), {}, 3.0); // the note before has faded
    const std::vector<float> before = RenderSeconds(*host->Plugin(), kSweptNote, 1.2);
    RenderSeconds(*host->Plugin(), {}, 3.0);
    // Rendered again without an edit, the note sounds the same: what changes later is the edit's.
    const std::vector<float> again = RenderSeconds(*host->Plugin(), kSweptNote, 1.2);
    RenderSeconds(*host->Plugin(), {}, 3.0);
    // What the screen shows before the window opens: a window mapped but not yet painted shows it still.
    int screenWidth = 0, screenHeight = 0;
    m_x11->ScreenSize(screenWidth, screenHeight);
    const std::vector<Rgb> screenBefore = m_x11->Pixels(0, 0, screenWidth, screenHeight);
    m_x11->Click(kHostX + kEnvelopesTabX, kHostY + kTabY);
    ASSERT_TRUE(IdleUntil(*host, [&] { return m_x11->FindShownTopLevel(kEnvelopesTitle) != 0; }));
    int x = 0, y = 0;
    m_x11->ScreenPosition(m_x11->FindShownTopLevel(kEnvelopesTitle), x, y);
    const int left = x + kEnvelope1X, top = y + kEnvelope1BottomY - kEnvelope1Height, width = 300;
    ASSERT_TRUE(left >= 0 && top >= 0 && left + width <= screenWidth &&
                top + kEnvelope1Height <= screenHeight);
    std::vector<Rgb> hidden;
    for (int row = top; row < top + kEnvelope1Height; ++row)
    {
        const auto start = screenBefore.begin() + static_cast<std::ptrdiff_t>(row) * screenWidth + left;
        hidden.insert(hidden.end(), start, start + width);
    }
    // The window takes the pointer once its envelope editors are laid out and painted: the first one's
    // place no longer shows what was there before, and holds still from one timer tick to the next. (The
    // toolkit maps the window before it lays it out; a press then reaches no envelope editor.)
    std::vector<Rgb> painted;
    const auto stillPainted = [&]
    {
        std::vector<Rgb> now = m_x11->Pixels(left, top, width, kEnvelope1Height);
        const bool drawn =
            !now.empty() && now != hidden &&
            std::count(now.begin(), now.end(), now.front()) < static_cast<std::ptrdiff_t>(now.size());
        const bool still = drawn && now == painted;
        painted = std::move(now);
        host->IdleFor(kTimerPeriodMs);
        return still;
    };
    ASSERT_TRUE(IdleUntil(*host, stillPainted, 20000));
    x = left + kPeakTime / kEnvelopeUnitsPerPixel;
    m_x11->MovePointer(x, top);
    host->IdleFor(kTimerPeriodMs);
    m_x11->SetButton(true);
    host->IdleFor(kTimerPeriodMs);
    // Each step of the drag waits until the editor has drawn the point where the step took it, so that a
    // loaded machine gives the editor the same drag (a toolkit merges the moves it is late with).
    std::vector<Rgb> shown = painted;
    const auto showsTheStep = [&]
    {
        std::vector<Rgb> now = m_x11->Pixels(left, top, width, kEnvelope1Height);
        const bool changed = !now.empty() && now != shown;
        if (changed)
            shown = std::move(now);
        return changed;
    };
    for (int step = 1; step <= 4; ++step)
    {
        m_x11->MovePointer(x, top + step * kEnvelope1Height * 3 / 16);
        IdleUntil(*host, showsTheStep, 3000);
    }
    m_x11->SetButton(false);
    host->IdleFor(kTimerPeriodMs);
    Screenshot(VIRMOL_TEST_HOST_CARRIES_GTK2 ? "editor-process-gtk2-envelope" : "editor-process-envelope");
    // The filter opens less on the way to the peak (at 0.75 s, the host's 120 beats a minute): the note is
    // quieter there, once the edit has reached the plug-in.
    const auto riseLevel = [](const std::vector<float>& audio)
    { return audiotest::Rms(audiotest::Slice(audio, 0, static_cast<std::size_t>(0.75 * kRateHz))); };
    EXPECT_NEAR(riseLevel(again) / riseLevel(before), 1.0, 0.02);
    std::vector<float> after;
    const auto edited = [&]
    {
        after = RenderSeconds(*host->Plugin(), kSweptNote, 1.2);
        RenderSeconds(*host->Plugin(), {}, 3.0);
        return riseLevel(after) < 0.85 * riseLevel(before);
    };
    const bool heard = IdleUntil(*host, edited);
    EXPECT_TRUE(heard) << riseLevel(after) << " against " << riseLevel(before) << "\nthe instances' logs:\n"
                       << (heard ? std::string() : LogTails());
    host->Close();
    EXPECT_TRUE(IdleUntil(*host, [] { return ChildProcesses().empty(); }));
}

// Twenty opens and closes leave no process behind. An editor process killed while open harms no one: the
// host renders on, and its next open starts a new one that paints.
TEST_F(EditorProcessHostTest, OpenCloseCyclesLeaveNoProcessAndAKilledEditorProcessIsReplacedAtTheNextOpen)
{
    auto host = MakeHost();
    ASSERT_NE(host->Plugin(), nullptr);
    const unsigned long window = MakeHostWindow();
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        ASSERT_EQ(host->Open(window), 1) << cycle;
        host->Idle();
        host->Close();
        host->Idle();
    }
    EXPECT_TRUE(IdleUntil(*host, [] { return ChildProcesses().empty(); }));

    ASSERT_EQ(host->Open(window), 1);
    ASSERT_TRUE(IdleUntil(*host, [&] { return Painted(); }));
    const int killed = EditorProcess();
    ASSERT_NE(killed, 0);
    ASSERT_EQ(kill(killed, SIGKILL), 0);
    host->StartAudio(kLfo1Rate);
    EXPECT_TRUE(IdleUntil(*host, [] { return ChildProcesses().empty(); }));
    const long blocks = host->RenderedBlocks();
    host->IdleFor(300);
    EXPECT_GT(host->RenderedBlocks(), blocks);
    host->StopAudio();
    host->Close();
    m_x11->ClearWindow(window);
    ASSERT_FALSE(Painted());

    ASSERT_EQ(host->Open(window), 1);
    EXPECT_TRUE(IdleUntil(*host, [&] { return Painted(); }));
    const int replacement = EditorProcess();
    EXPECT_NE(replacement, 0);
    EXPECT_NE(replacement, killed);
    host->Close();
    EXPECT_TRUE(IdleUntil(*host, [] { return ChildProcesses().empty(); }));
    host->Plugin()->Close();
    // The instance named the editor's place once, and the killed process.
    const std::string lines = PlaceLines();
    EXPECT_EQ(lines.rfind(ExpectedPlaceLine(), 0), 0u) << lines;
    EXPECT_NE(lines.find("was killed by signal 9 (Killed); the next open starts a new one\n"),
              std::string::npos)
        << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
}
