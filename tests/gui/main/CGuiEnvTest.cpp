// The editor environment in a wxWidgets host (the way the standalone program runs it): open, close,
// rectangle, titles, keys and the 100 ms timer with its idle listeners.

#include "engine/instance/CPlugIn.h"
#include "gui/env/CGuiIdleEventListener.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "gui/windows/CGuiWindow.h"
#include "support/EngineTestSupport.h"

#include "gui/GuiEventLoop.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <vector>

using guitest::RunEventLoop;

namespace
{
class CountingListener : public CGuiIdleEventListener
{
public:
    CountingListener(CGuiEnv* env, std::vector<int>& order, int id)
        : CGuiIdleEventListener(env), m_order(order), m_id(id)
    {
    }
    void OnIdle() override
    {
        ++calls;
        m_order.push_back(m_id);
    }
    int calls = 0;

private:
    std::vector<int>& m_order;
    int m_id;
};

class CGuiEnvTest : public ::testing::Test
{
protected:
    CGuiEnvTest() : m_plugIn(testsupport::MakePlugIn(true)), m_env(m_plugIn.get(), true) {}

    // The host's own frame, as the standalone program hands it over.
    CGuiPluginMainFrame* MakeHostFrame()
    {
        auto* frame = new CGuiPluginMainFrame(&m_env, nullptr, "host");
        frame->SetPosition(wxPoint(20, 20));
        return frame;
    }

    std::unique_ptr<CPlugIn> m_plugIn;
    CPlugInGuiEnv m_env;
};
} // namespace

TEST_F(CGuiEnvTest, RectangleBeforeAndAfterOpenAndTheHostsFrameGoesAtClose)
{
    vst::ERect* rect = nullptr;
    ASSERT_TRUE(m_env.getRect(&rect));
    EXPECT_EQ(rect->right - rect->left, 300);
    EXPECT_EQ(rect->bottom - rect->top, 200);

    CGuiPluginMainFrame* frame = MakeHostFrame();
    m_env.open(frame);
    ASSERT_TRUE(m_env.isOpen());
    EXPECT_EQ(m_env.GetEditorFrame(), frame);
    EXPECT_EQ(m_env.GetTitle(), "Virmol");
    EXPECT_EQ(frame->GetClientSize(), wxSize(870, 650));
    ASSERT_TRUE(m_env.getRect(&rect));
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->right, 870);
    EXPECT_EQ(rect->bottom, 650);
    // The main window, its seven panels, the five matrix units' windows and the windows of the oscillators'
    // and filters' own units (ten gauge rows per oscillator, six per filter).
    const int kMainWindowPanelsAndUnits = 1 + 7 + 5 + 3 * 10 + 2 * 6;
    EXPECT_EQ(m_env.GetWindowCount(), kMainWindowPanelsAndUnits);

    m_env.open(frame); // a second open changes nothing
    EXPECT_EQ(m_env.GetEditorFrame(), frame);
    EXPECT_EQ(m_env.GetWindowCount(), kMainWindowPanelsAndUnits);

    m_env.close();
    EXPECT_FALSE(m_env.isOpen());
    EXPECT_TRUE(m_env.GetTitle().empty());
    EXPECT_EQ(m_env.GetEditorFrame(), nullptr);
    EXPECT_EQ(m_env.GetWindowCount(), 0);
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    m_env.close(); // only logs
    RunEventLoop(50);

    const std::string log = enginetest::CurrentLog(*m_plugIn);
    EXPECT_NE(log.find(") wxWidgetsHost, m_pPluginFrame x="), std::string::npos);
    EXPECT_NE(log.find("CGuiEnv::close(), m_pMainWindow x=0, y=0, w=870, h=650"), std::string::npos);
    EXPECT_NE(log.find("CGuiEnv::close() windowCount=0"), std::string::npos);
    EXPECT_NE(log.find("CGuiEnv::close() wxWidgetsHost, m_pPluginFrame"), std::string::npos);
}

TEST_F(CGuiEnvTest, TheTitleNamesInstancesFromOneOn)
{
    std::vector<std::unique_ptr<CPlugIn>> others;
    while (others.empty() || others.back()->GetInstanceNumber() < 3)
        others.push_back(testsupport::MakePlugIn(false));
    ASSERT_EQ(others.back()->GetInstanceNumber(), 3);
    CPlugInGuiEnv third(others.back().get(), true);
    third.open(MakeHostFrame());
    EXPECT_EQ(third.GetTitle(), "Virmol [3]");
    EXPECT_EQ(third.GetEditorFrame()->GetTitle(), "Virmol [3]");
    third.close();
}

TEST_F(CGuiEnvTest, TheTimerCallsIdleListenersInOrderAboutTenTimesASecondWhileOpen)
{
    std::vector<int> order;
    CountingListener first(&m_env, order, 1);
    CountingListener second(&m_env, order, 2);
    CGuiIdleEventListener* again = &first;
    m_env.AddIdleListener(again); // no duplicates
    RunEventLoop(200);
    EXPECT_EQ(first.calls, 0); // closed: no ticks

    m_env.open(MakeHostFrame());
    RunEventLoop(1000); // the first paint of the main window and its controls is not "about ten a second"
    const int callsAfterFirstPaint = first.calls;
    RunEventLoop(1000);
    EXPECT_GE(first.calls - callsAfterFirstPaint, 8);
    EXPECT_LE(first.calls - callsAfterFirstPaint, 12);
    EXPECT_EQ(second.calls, first.calls);
    for (size_t i = 0; i + 1 < order.size(); i += 2)
        ASSERT_EQ(order[i] * 10 + order[i + 1], 12) << i;

    m_env.close();
    const int callsAtClose = first.calls;
    RunEventLoop(300);
    EXPECT_EQ(first.calls, callsAtClose);
}

TEST_F(CGuiEnvTest, HostKeysReachTheMainWindowOnlyWhileOpenAndWithACharacter)
{
    vst::VstKeyCode key{'a', 0, 1};
    EXPECT_FALSE(m_env.onKeyDown(key)); // closed
    m_env.open(MakeHostFrame());
    EXPECT_FALSE(m_env.onKeyDown(key)); // the main window logs it and lets the host have it
    vst::VstKeyCode nothing{0, 0, 0};
    EXPECT_FALSE(m_env.onKeyDown(nothing));
    m_env.close();
    const std::string log = enginetest::CurrentLog(*m_plugIn);
    EXPECT_NE(log.find("CGuiWindow::OnKeyDown(97)"), std::string::npos);
}
