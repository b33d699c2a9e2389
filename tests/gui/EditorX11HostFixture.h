#pragma once
// The editor's X11 test host as a fixture: the built Virmol.so loaded from its file through the test host,
// the editor opened in a window of ours under Xvfb (no window manager), screenshots kept beside the test
// binary; and what its tests share: where the editor's parts are, the host's child processes.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/guihost/ChildProcesses.h"
#include "tests/support/guihost/EditorLayout.h"
#include "tests/support/guihost/EditorTestHost.h"
#include "tests/support/guihost/X11TestDisplay.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace x11hosttest
{
using guihost::EditorTestHost;
namespace editorlayout = guihost::editorlayout;
using guihost::Rgb;
using guihost::X11TestDisplay;

constexpr int kHostX = 40;
constexpr int kHostY = 30;
constexpr int kEditorWidth = editorlayout::kWidth;
constexpr int kEditorHeight = editorlayout::kHeight;
// The main window's stripes: even rows, odd rows.
constexpr Rgb kEvenRow{25, 25, 25};
constexpr Rgb kOddRow{40, 40, 40};
// The host's own window colour, distinct from anything the editor paints.
constexpr Rgb kHostColour{200, 30, 160};
// The editor's timer: what follows the host's window happens at its ticks.
constexpr int kTimerPeriodMs = 100;
// Where the main window shows its own stripes: below the tab buttons, left of the panels.
constexpr int kBareX = 5;
constexpr int kBareY = 24;
// Long enough for the toolkit's first paint and the timer's first ticks.
constexpr int kSettleMs = 400;
// The main window's tab buttons (80 by 15 at y 5) and the keyboard window's title.
constexpr int kTabY = 12;
constexpr int kKeyboardTabX = 435 + 40;
constexpr const char* kKeyboardTitle = "Keyboard";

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


// The host idles until done() holds; false when it did not within timeoutMs.
inline bool IdleUntil(EditorTestHost& host, const std::function<bool()>& done, int timeoutMs = 5000)
{
    for (int waited = 0; !done(); waited += EditorTestHost::kIdlePeriodMs)
    {
        if (waited >= timeoutMs)
            return false;
        host.IdleFor(EditorTestHost::kIdlePeriodMs);
    }
    return true;
}

// LFO 1 "Rate": its host parameter; the pixels of its gauge and its neighbours' in the LFO panel's Rate row.
constexpr int kLfo1Rate = editorlayout::kLfo1RateParameter;
inline std::vector<Rgb> RateRowPixels(X11TestDisplay& x11)
{
    return x11.Pixels(kHostX + editorlayout::kLfo1RateRowX, kHostY + editorlayout::kLfo1RateRowY,
                      editorlayout::kLfo1RateRowWidth, editorlayout::kLfo1RateRowHeight);
}

using guihost::ChildProcesses;
} // namespace x11hosttest
