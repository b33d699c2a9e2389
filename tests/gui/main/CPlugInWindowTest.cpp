// The main window: its panels where the modules build their controls, and the secondary windows that come
// back at the next open unless the user closed them.

#include "engine/core/instance/CGuiWindowContainer.h"
#include "engine/core/params/CGuiPositionTracker.h"
#include "gui/info/CInfoWindowMgr.h"
#include "gui/keyboard/CGuiKeyboardWindowMgr.h"
#include "gui/palette/CGuiPropertyWindowMgr.h"
#include "gui/windows/CGuiFrame.h"

#include "gui/EditorTestFixture.h"

namespace
{
class CPlugInWindowTest : public guitest::EditorTestFixture
{
protected:
    CPlugInWindowTest() { Open(); }

    // The editor's timer.
    void Tick() { m_env.Notify(); }
};
} // namespace

TEST_F(CPlugInWindowTest, SevenPanelsAtTheirPlaces)
{
    EXPECT_EQ(Main()->GetClientSize(), wxSize(870, 650));
    using P = CPlugInWindow::EPanel;
    struct Case
    {
        P panel;
        wxRect rect;
    };
    const Case cases[] = {
        {P::Oscillators, {10, 30, 420, 435}},
        {P::Program, {440, 75, 420, 150}},
        {P::Filters, {440, 235, 295, 230}},
        {P::Effects, {745, 235, 115, 230}},
        {P::Adsrs, {10, 475, 320, 165}},
        {P::Lfos, {340, 475, 275, 165}},
        {P::ModulationUnits, {625, 475, 235, 165}},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(Main()->GetPanel(c.panel), nullptr);
        EXPECT_EQ(Main()->GetPanel(c.panel)->GetRect(), c.rect) << static_cast<int>(c.panel);
    }
}

TEST_F(CPlugInWindowTest, WindowsOpenAtCloseComeBackAtTheFirstTickOfTheNextOpenWhereTheyWere)
{
    CInfoWindowMgr& info = *m_env.GetInfoWindowMgr();
    CGuiKeyboardWindowMgr& keyboard = *m_env.GetKeyboardWindowMgr();
    m_plugIn->GetInfoWindowContainer()->GetTracker()->SetPosition(300, 200);
    m_plugIn->GetKeyboardWindowContainer()->GetTracker()->SetPosition(120, 420);
    Tick(); // the first tick of this open: nothing to reopen yet
    Command(CPlugInWindow::kInfoCommand);
    Command(CPlugInWindow::kKeyboardCommand);
    ASSERT_NE(info.GetWindow(), nullptr);
    ASSERT_NE(keyboard.GetWindow(), nullptr);

    m_env.close();
    EXPECT_EQ(info.GetWindow(), nullptr);
    EXPECT_FALSE(info.IsClosedByUser());
    EXPECT_FALSE(keyboard.IsClosedByUser());

    Open();
    EXPECT_EQ(info.GetWindow(), nullptr); // not before the first tick
    Tick();
    ASSERT_NE(info.GetWindow(), nullptr);
    ASSERT_NE(keyboard.GetWindow(), nullptr);
    EXPECT_EQ(info.GetWindow()->GetOwnFrame()->GetPosition(), wxPoint(300, 200));
    EXPECT_EQ(keyboard.GetWindow()->GetOwnFrame()->GetPosition(), wxPoint(120, 420));
    EXPECT_EQ(m_env.GetPropertyWindowMgr()->GetWindow(), nullptr); // nothing ever opened it

    // Closed with its tab: the user's choice, kept over the next close and open.
    Command(CPlugInWindow::kKeyboardCommand);
    m_env.close();
    Open();
    Tick();
    EXPECT_NE(info.GetWindow(), nullptr);
    EXPECT_EQ(keyboard.GetWindow(), nullptr);
}

TEST_F(CPlugInWindowTest, ASecondDestroyIsHarmless)
{
    CGuiWindow* main = Main();
    EXPECT_TRUE(main->Destroy());
    EXPECT_TRUE(main->IsDestroyed());
    EXPECT_TRUE(main->Destroy());
}
