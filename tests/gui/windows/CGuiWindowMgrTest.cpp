// Window managers and floating frames in a wxWidgets host: placement from the tracker kept on the screen,
// frames following the editor frame, the closed-by-user mark, toggling.

#include "gui/windows/CGuiWindowMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/core/params/CGuiPositionTracker.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "gui/platform/NativeWindow.h"
#include "gui/windows/CGuiFrame.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "gui/windows/CGuiTabParentWindow.h"
#include "gui/windows/CGuiWindow.h"
#include "support/TestEnv.h"
#include "support/guihost/X11TestDisplay.h"

#include "gui/GuiEventLoop.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/display.h>

namespace
{
constexpr int kTrackerId = 9901;
const wxSize kFloatingSize(200, 120);

// Gives each test a shown editor frame and a floating window manager whose window is still closed.
// The order of the members matters: they are destroyed in reverse, so the manager goes before the
// tracker it was given, and the tracker and the environment before the plug-in they were built
// with.
class CGuiWindowMgrTest : public ::testing::Test
{
protected:
    CGuiWindowMgrTest()
        : m_plugIn(testsupport::MakePlugIn(false)), m_env(m_plugIn.get(), true),
          m_tracker(m_plugIn.get(), kTrackerId), m_mgr("Floating", kFloatingSize, 1)
    {
        m_frame = new CGuiPluginMainFrame(&m_env, nullptr, "host");
        m_frame->Move(100, 80);
        m_env.open(m_frame);
        m_frame->Show();
        // The tracker handed over here decides where the window opens: tests set it before
        // OpenWindow, and its position counts from the editor frame's screen origin.
        m_mgr.Init(nullptr, true, &m_tracker, wxPoint(0, 0));
        wxTheApp->ProcessPendingEvents();
    }

    ~CGuiWindowMgrTest() override
    {
        // The floating window goes first, while the main window is still there. Both calls must
        // also cope with nothing being open, as some tests never open this window or have closed
        // the environment themselves.
        m_mgr.CloseWindow();
        m_env.close();
        // Also deletes the objects wxWidgets has put off destroying, so they do not linger into
        // the next test.
        wxTheApp->ProcessPendingEvents();
    }

    // Needs an open window, as GetWindow answers null once it is closed.
    wxPoint FloatingPosition() const
    {
        return guiplatform::ScreenPosition(*m_mgr.GetWindow()->GetOwnFrame());
    }

    std::unique_ptr<CPlugIn> m_plugIn;
    CPlugInGuiEnv m_env;
    CGuiPositionTracker m_tracker;
    CGuiWindowMgr m_mgr;
    CGuiPluginMainFrame* m_frame = nullptr;
};
} // namespace

TEST(CGuiFrameClamp, APositionOffTheScreenComesBackFlushWithTheEdgeItCrossed)
{
    // The furthest position is the screen size less the frame size, here (1400, 1100), and is
    // itself allowed: 1500 comes back to 1400, while 1400 stays. The axes are clamped separately,
    // so (-10, 2000) becomes (0, 1100).
    const wxSize frame(200, 100);
    const wxSize screen(1600, 1200);
    const struct
    {
        wxPoint wanted;
        wxPoint placed;
    } cases[] = {{{50, 60}, {50, 60}},        {{-30, 60}, {0, 60}},     {{1500, 60}, {1400, 60}},
                 {{50, -5}, {50, 0}},         {{50, 1150}, {50, 1100}}, {{-10, 2000}, {0, 1100}},
                 {{1400, 1100}, {1400, 1100}}};
    for (const auto& c : cases)
        EXPECT_EQ(CGuiFrame::ClampToScreen(c.wanted, frame, screen), c.placed)
            << c.wanted.x << "," << c.wanted.y;
}

TEST_F(CGuiWindowMgrTest, AnOffScreenTrackedPositionOpensFlushWithTheScreenEdgeAndTheTrackerFollows)
{
    const wxSize screen = wxDisplay(0u).GetGeometry().GetSize();
    // Counted from an editor frame near (100, 80), this lies left of the screen and, at ordinary
    // screen heights, below it, so both axes have to be clamped.
    m_tracker.SetPosition(-1500, 1900);
    m_mgr.OpenWindow(m_env.GetMainWindow(), wxPoint(0, 0));
    ASSERT_NE(m_mgr.GetWindow(), nullptr);
    const wxSize frameSize = m_mgr.GetWindow()->GetOwnFrame()->GetSize();
    EXPECT_EQ(FloatingPosition(), wxPoint(0, screen.y - frameSize.y));
    const wxPoint editor = m_frame->GetScreenOrigin();
    int x = 0, y = 0;
    m_tracker.GetPosition(x, y);
    // The tracker takes over the clamped place, again relative to the editor frame, so its values
    // may be negative: with the editor at x = 100, the screen's left edge is stored as -100.
    EXPECT_EQ(wxPoint(x, y), wxPoint(0, screen.y - frameSize.y) - editor);
}

TEST_F(CGuiWindowMgrTest, FloatingFramesFollowTheEditorFrameAtTheNextTick)
{
    m_tracker.SetPosition(50, 40);
    m_mgr.OpenWindow(m_env.GetMainWindow(), wxPoint(0, 0));
    ASSERT_NE(m_mgr.GetWindow(), nullptr);
    m_frame->OnIdle(); // the first tick only records where the editor frame is
    const wxPoint before = FloatingPosition();
    EXPECT_EQ(before, m_frame->GetScreenOrigin() + wxPoint(50, 40));

    // The tick before this set the starting point, so the next one finds a shift of (33, -17) and
    // passes the same shift on to the floating frame.
    guiplatform::MoveOnScreen(*m_frame, m_frame->GetScreenOrigin() + wxPoint(33, -17));
    EXPECT_EQ(FloatingPosition(), before); // not before the tick
    m_frame->OnIdle();
    EXPECT_EQ(FloatingPosition(), before + wxPoint(33, -17));
}

// A window manager moves the frame at the X server, behind the toolkit's back: the toolkit hears of it, and
// the tick follows without asking the server where the frame is (ten round trips a second at rest).
TEST_F(CGuiWindowMgrTest, FloatingFramesFollowAMoveMadeAtTheXServerAndAtRestTheTickAsksTheServerNothing)
{
    guihost::X11TestDisplay x11;
    ASSERT_TRUE(x11.IsOpen());
    m_tracker.SetPosition(50, 40);
    m_mgr.OpenWindow(m_env.GetMainWindow(), wxPoint(0, 0));
    ASSERT_NE(m_mgr.GetWindow(), nullptr);
    m_frame->OnIdle();
    const wxPoint before = FloatingPosition();
    // Taken after FloatingPosition has been read, as that call may send requests of its own; equal
    // counts round the tick then show that the tick sent none.
    const unsigned long requests = guiplatform::SentXRequestCount();
    m_frame->OnIdle();
    EXPECT_EQ(guiplatform::SentXRequestCount(), requests);

    const unsigned long frameWindow = x11.FindShownTopLevel(m_frame->GetTitle().utf8_string());
    ASSERT_NE(frameWindow, 0u);
    const wxPoint origin = m_frame->GetScreenOrigin();
    // The toolkit's own idea of the position, kept to notice when news of the move has arrived.
    const wxPoint position = m_frame->GetPosition();
    x11.MoveWindow(frameWindow, origin.x + 33, origin.y - 17);
    // The move reaches the toolkit as an event, so the loop has to run first; a tick before that
    // would find nothing to follow.
    ASSERT_TRUE(guitest::RunEventLoopUntil([&] { return m_frame->GetPosition() != position; }));
    m_frame->OnIdle();
    EXPECT_EQ(FloatingPosition(), before + wxPoint(33, -17));
}

TEST_F(CGuiWindowMgrTest, AFrameClosedByTheUserStaysClosedOneClosedWithTheEditorComesBack)
{
    m_mgr.OpenWindow(m_env.GetMainWindow(), wxPoint(0, 0));
    ASSERT_NE(m_mgr.GetWindow(), nullptr);
    EXPECT_FALSE(m_mgr.IsClosedByUser());
    m_mgr.CloseWindow(); // as the main window does when the editor closes
    EXPECT_FALSE(m_mgr.IsClosedByUser());
    // ReopenWindow respects the closed-by-user mark: it brings the window back here, but does
    // nothing after the close box has been used below. ToggleWindow opens the window in spite of
    // the mark and clears it.
    m_mgr.ReopenWindow(m_env.GetMainWindow());
    ASSERT_NE(m_mgr.GetWindow(), nullptr);

    m_mgr.GetWindow()->GetOwnFrame()->Close(); // the frame's close box
    // The manager forgets the window during Close itself, before any pending event has run.
    EXPECT_EQ(m_mgr.GetWindow(), nullptr);
    EXPECT_TRUE(m_mgr.IsClosedByUser());
    m_mgr.ReopenWindow(m_env.GetMainWindow());
    EXPECT_EQ(m_mgr.GetWindow(), nullptr);
    // Lets wxWidgets carry out the deletions it has put off before the editor frame's floating
    // frames are counted.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(m_frame->GetFloatingFrameCount(), 0);
}

TEST_F(CGuiWindowMgrTest, TogglingTwiceReopensAtTheTrackedPosition)
{
    m_tracker.SetPosition(120, 90);
    m_mgr.ToggleWindow(m_env.GetMainWindow());
    ASSERT_NE(m_mgr.GetWindow(), nullptr);
    const wxPoint first = FloatingPosition();
    // Closing by toggle counts as the user's own act and sets the mark, unlike CloseWindow.
    m_mgr.ToggleWindow(m_env.GetMainWindow());
    EXPECT_EQ(m_mgr.GetWindow(), nullptr);
    EXPECT_TRUE(m_mgr.IsClosedByUser());
    m_mgr.ToggleWindow(m_env.GetMainWindow());
    ASSERT_NE(m_mgr.GetWindow(), nullptr);
    EXPECT_FALSE(m_mgr.IsClosedByUser());
    EXPECT_EQ(FloatingPosition(), first);
    EXPECT_EQ(first, m_frame->GetScreenOrigin() + wxPoint(120, 90));
}

TEST_F(CGuiWindowMgrTest, DestroyingAParentDestroysItsEmbeddedChildrenThroughTheirManagers)
{
    // Has to be alive still when the environment closes below, because the destroyed child reports
    // to it.
    CGuiWindowMgr embedded("Embedded", wxSize(100, 50), 2);
    // With false and no tracker the window is embedded, so the position given to OpenWindow is its
    // offset in the parent.
    embedded.Init(nullptr, false, nullptr, wxPoint(0, 0));
    embedded.OpenWindow(m_env.GetMainWindow(), wxPoint(10, 10));
    ASSERT_NE(embedded.GetWindow(), nullptr);
    EXPECT_EQ(embedded.GetWindow()->GetOffset(), wxPoint(10, 10));
    EXPECT_FALSE(embedded.GetWindow()->Show(false)); // an embedded panel stays visible
    EXPECT_TRUE(embedded.GetWindow()->IsShown());
    m_env.close(); // the main window goes, and with it the child (event 31 to its manager)
    EXPECT_EQ(embedded.GetWindow(), nullptr);
    // Unlike a call to CloseWindow, destruction through the parent leaves the mark set.
    EXPECT_TRUE(embedded.IsClosedByUser());
    EXPECT_EQ(m_env.GetWindowCount(), 0);
}

TEST_F(CGuiWindowMgrTest, ATabParentShowsOnePageAtThePagePositionAndMovesTheOthersOutOfSight)
{
    // Neither this window nor its pages are deleted here: wxWidgets destroys child windows along
    // with their parent.
    auto* tabs = new CGuiTabParentWindow(m_env.GetMainWindow(), "Tabs", wxPoint(20, 20), wxSize(300, 200),
                                         false, nullptr, nullptr);
    CGuiWindow* pages[3];
    for (CGuiWindow*& page : pages)
    {
        // The pages are children of the tab parent, so their position (0, 0) is its top left
        // corner and not that of the main window.
        page = new CGuiWindow(tabs, "Page", wxPoint(0, 0), wxSize(300, 200), false, nullptr, nullptr);
        tabs->AddTabPage(page);
    }
    tabs->AddTabPage(pages[0]); // once only
    EXPECT_EQ(tabs->GetTabPageCount(), 3);
    // Pages count from 0, so this shows the second one.
    tabs->ShowTabPage(1);
    const wxPoint away(CGuiTabParentWindow::kOutOfSight, CGuiTabParentWindow::kOutOfSight);
    EXPECT_EQ(pages[0]->GetPosition(), away);
    EXPECT_EQ(pages[1]->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(pages[2]->GetPosition(), away);
    EXPECT_TRUE(pages[0]->IsShown()); // moved away, not hidden
    // Stripes continue through the nested page: its offset is its position plus the tab parent's.
    EXPECT_EQ(pages[1]->GetOffset(), wxPoint(20, 20));
}
