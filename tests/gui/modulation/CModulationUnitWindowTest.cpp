// The five modulation units of the main window, each in its own small window: the controls of its layout
// table, and a background that tells whether the unit drives anything, following changes made elsewhere at
// the editor's next tick.

#include "gui/modulation/CModulationUnitWindow.h"

#include "engine/core/params/CParameter.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/voice/osc/CVco.h"
#include "gui/EditorTestFixture.h"
#include "gui/WindowTestSupport.h"
#include "gui/controls/CGuiParamGauge.h"
#include "gui/controls/CGuiParamOptionMenu.h"
#include "gui/env/CGuiEnv.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <thread>

using namespace guitest;

namespace
{
// Source ids of the plug-in's source list.
constexpr float kNoSource = 0.0f;
constexpr float kLfo1Source = 1.0f;
constexpr float kNoteSource = 101.0f;
constexpr float kLfo2Module = 2.0f;

class CModulationUnitWindowTest : public EditorTestFixture
{
protected:
    CModulationUnitWindowTest() { Open(); }

    void Tick()
    {
        m_env.Notify();
        wxTheApp->ProcessPendingEvents();
    }
    std::vector<CModulationUnitWindow*> UnitWindows()
    {
        return ChildrenOfType<CModulationUnitWindow>(
            Main()->GetPanel(CPlugInWindow::EPanel::ModulationUnits));
    }
    CGuiBackgroundRenderer* Renderer(int key) { return m_env.FindBackgroundRenderer(key); }
    // Aims unit at LFO 2's rate with source 1 as given; LFO 2 counts as in use through the first
    // oscillator's own gain unit, so the matrix unit can drive it.
    void Aim(CModulationUnit& unit, float source)
    {
        CVco* oscillator = m_plugIn->GetOscillator(0);
        oscillator->GetUnit(CVco::kGainId)->SetParameterValue(CModulationUnit::kSource1Id, 2.0f);
        unit.SetParameterValue(CModulationUnit::kTargetModuleId, kLfo2Module);
        unit.SetParameterValue(CModulationUnit::kTargetParameterId, CLfo::kRateId);
        unit.SetParameterValue(CModulationUnit::kSource1Id, source);
    }
};

template <typename T> std::size_t Count(wxWindow* window)
{
    return ChildrenOfType<T>(window).size();
}
} // namespace

TEST_F(CModulationUnitWindowTest, EachMatrixUnitHasItsWindowWithTheControlsOfItsLayout)
{
    const std::vector<CModulationUnitWindow*> windows = UnitWindows();
    ASSERT_EQ(windows.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        CModulationUnitWindow* window = windows[static_cast<std::size_t>(i)];
        EXPECT_EQ(&window->GetUnit(), m_plugIn->GetModulationUnit(i));
        EXPECT_EQ(window->GetRect(), wxRect(20, 35 + 25 * i, 170, 23));
        EXPECT_EQ(Count<CGuiParamOptionMenu>(window), 4u); // two sources, target module and parameter
        EXPECT_EQ(Count<CGuiParamButton>(window), 4u);     // two inverts, combination, mode
        EXPECT_EQ(Count<CGuiParamGauge>(window), 2u);      // the target's value and the amount
    }
    // The buttons step on the press, the menus draw no bar, and the target gauge shows no parameter
    // while the unit has no target.
    CModulationUnitWindow* first = windows[0];
    for (CGuiParamButton* button : ChildrenOfType<CGuiParamButton>(first))
        EXPECT_TRUE(button->IsActOnPress());
    for (CGuiParamOptionMenu* menu : ChildrenOfType<CGuiParamOptionMenu>(first))
        EXPECT_EQ(menu->GetBarLength(), 0);
    ASSERT_NE(first->GetTargetGauge(), nullptr);
    EXPECT_EQ(first->GetTargetGauge()->GetParameter(), nullptr);
}

TEST_F(CModulationUnitWindowTest, ButtonsStepTheirParameterOnThePress)
{
    CModulationUnitWindow* window = UnitWindows()[0];
    CModulationUnit& unit = window->GetUnit();
    for (CGuiParamButton* button : ChildrenOfType<CGuiParamButton>(window))
    {
        const int id = button->GetControlId();
        SCOPED_TRACE(id);
        const float before = unit.FindParameter(id)->GetValue();
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetPosition(wxPoint(2, 2));
        press.SetLeftDown(true);
        press.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(press);
        EXPECT_NE(unit.FindParameter(id)->GetValue(), before);
    }
}

TEST_F(CModulationUnitWindowTest, BackgroundAndTargetGaugeFollowTheUnitAtTheNextTick)
{
    CModulationUnitWindow* window = UnitWindows()[1];
    CModulationUnit& unit = window->GetUnit();
    EXPECT_FALSE(window->IsShownActive());
    EXPECT_EQ(window->GetRenderer(), Renderer(CModulationUnitWindow::kInactiveRendererKey));

    // From another thread, as a host's automation or a program load would.
    std::thread host([&] { Aim(unit, kNoteSource); });
    host.join();
    ASSERT_TRUE(unit.IsActive());
    EXPECT_FALSE(window->IsShownActive()) << "nothing of the editor runs on the thread that changed it";
    Tick();
    EXPECT_TRUE(window->IsShownActive());
    EXPECT_EQ(window->GetRenderer(), Renderer(CModulationUnitWindow::kActiveRendererKey));
    EXPECT_EQ(window->GetTargetGauge()->GetParameter(), unit.GetTargetParameter());
    EXPECT_TRUE(window->GetTargetGauge()->IsControlEnabled());

    // No source: inactive again, and its controls dimmed.
    unit.SetParameterValue(CModulationUnit::kSource1Id, kNoSource);
    ASSERT_FALSE(unit.IsActive());
    Tick();
    EXPECT_FALSE(window->IsShownActive());
    EXPECT_EQ(window->GetRenderer(), Renderer(CModulationUnitWindow::kInactiveRendererKey));
    EXPECT_FALSE(window->GetTargetGauge()->IsControlEnabled());
    for (CGuiParamOptionMenu* menu : ChildrenOfType<CGuiParamOptionMenu>(window))
        EXPECT_FALSE(menu->IsControlEnabled());
}

TEST_F(CModulationUnitWindowTest, AnActiveUnitOpensWithTheActiveBackground)
{
    CModulationUnit& unit = *m_plugIn->GetModulationUnit(4);
    Aim(unit, kLfo1Source);
    ASSERT_TRUE(unit.IsActive());
    m_env.close();
    Open();
    CModulationUnitWindow* window = UnitWindows()[4];
    EXPECT_TRUE(window->IsShownActive());
    EXPECT_EQ(window->GetRenderer(), Renderer(CModulationUnitWindow::kActiveRendererKey));
    EXPECT_EQ(window->GetTargetGauge()->GetParameter(), unit.GetTargetParameter());
}
