// The effect slots' windows in a wxWidgets host: which window the slot's "Type" and "Window" open and when,
// where it opens, what its close box does to "Window", what it holds, and its copy/paste bar's data files.

#include "gui/effects/CGuiEffectSlotWindows.h"

#include "engine/core/params/CGuiPositionTracker.h"
#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/echo/CEchoeStereoEffect.h"
#include "engine/effects/phaser/CPhaser.h"
#include "engine/effects/reverb/CReverb.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/voice/osc/CVco.h"
#include "gui/EditorTestFixture.h"
#include "gui/GuiEventLoop.h"
#include "gui/WindowTestSupport.h"
#include "gui/controls/CGuiParamControl.h"
#include "gui/controls/buttons/CGuiCopyPasteBar.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/effects/CGuiEffectWindowMgr.h"
#include "gui/env/CGuiDialogSink.h"
#include "gui/env/CGuiUiServices.h"
#include "gui/links/CGuiHyperlink.h"
#include "gui/windows/CGuiFrame.h"
#include "gui/windows/CGuiWindow.h"
#include "support/ByteFixtures.h"
#include "support/guihost/X11TestDisplay.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace guitest;

namespace
{
class CGuiEffectWindowsTest : public guitest::EditorTestFixture
{
protected:
    CGuiEffectWindowsTest()
    {
        m_env.GetUiServices()->SetDialogSink(
            std::make_unique<guitest::ScriptedDialogSink>(m_chosenPath, m_messages));
        // The oscillators play into "Effect 1", so that slot is on.
        const float effect1 = 2.0f;
        for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
            m_plugIn->GetOscillator(i)->SetParameterValue(CVco::kOutputId, effect1);
        Open();
    }

    CEffectMgr& Slot() { return *m_plugIn->GetEffectSlot(0); }
    CGuiEffectSlotWindows& Windows() { return *m_env.GetEffectSlotWindows(0); }
    void SetType(int type) { Slot().GetTypeParameter()->SetValue(static_cast<float>(type)); }
    void SetWindow(bool shown) { Slot().GetWindowParameter()->SetValue(shown ? 1.0f : 0.0f); }
    float WindowSetting() { return Slot().GetWindowParameter()->GetValue(); }
    // The editor's 100 ms tick.
    void Tick()
    {
        m_env.Notify();
        wxTheApp->ProcessPendingEvents();
    }
    CGuiWindow* WindowOf(const CEffect* effect) { return Windows().FindWindowMgr(effect)->GetWindow(); }
    // The slot's effects whose windows are open.
    std::vector<const CEffect*> OpenWindows()
    {
        std::vector<const CEffect*> open;
        for (const CEffect* effect : Slot().GetEffects())
            if (WindowOf(effect) != nullptr)
                open.push_back(effect);
        return open;
    }

    std::string m_chosenPath;
    std::vector<std::string> m_messages;
};
} // namespace

TEST_F(CGuiEffectWindowsTest, TheEchoWindowOpensAtTheNextTickWithItsTitleLinkAndControls)
{
    ASSERT_TRUE(Slot().IsOn());
    SetType(CEffectMgr::kTypeEcho);
    SetWindow(true);
    EXPECT_TRUE(OpenWindows().empty()); // nothing opens on the thread that changed the setting
    Tick();
    CEffect* echo = static_cast<CEffect*>(Slot().GetEcho());
    ASSERT_EQ(OpenWindows(), std::vector<const CEffect*>{echo});

    CGuiWindow* window = WindowOf(echo);
    EXPECT_EQ(window->GetClientSize(), wxSize(290, 80));
    ASSERT_NE(window->GetOwnFrame(), nullptr);
    // "Virmol - Effect 1" (with the instance's number when several run in the process).
    EXPECT_EQ(window->GetOwnFrame()->GetTitle(), m_env.GetTitle() + " - Effect 1");
    EXPECT_EQ(m_env.GetTitle().rfind("Virmol", 0), 0u);
    const auto links = ChildrenOfType<CGuiHyperlink>(window);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->GetKind(), CEffect::kHelpLinkKind);
    EXPECT_EQ(links[0]->GetPath(), "/effects/kadeechoe");
    EXPECT_EQ(links[0]->GetPosition(), wxPoint(2, 2));
    // Every control of the window belongs to the echo.
    EXPECT_GE(ParametersShown(window).size(), 9u);
    for (const CParameter* parameter : ParametersShown(window))
        EXPECT_EQ(echo->FindParameter(parameter->GetId()), parameter);
}

TEST_F(CGuiEffectWindowsTest, AnotherTypeReplacesTheWindowWhereTheSlotsLastWindowWas)
{
    SetType(CEffectMgr::kTypeEcho);
    SetWindow(true);
    Tick();
    const CEffect* echo = static_cast<CEffect*>(Slot().GetEcho());
    ASSERT_NE(WindowOf(echo), nullptr);
    WindowOf(echo)->GetOwnFrame()->Move(310, 240);
    wxTheApp->ProcessPendingEvents();
    int x = 0, y = 0;
    echo->GetPositionTracker()->GetPosition(x, y);

    SetType(CEffectMgr::kTypeReverb);
    Tick();
    const CEffect* reverb = static_cast<CEffect*>(Slot().GetReverb());
    ASSERT_EQ(OpenWindows(), std::vector<const CEffect*>{reverb});
    EXPECT_EQ(WindowOf(reverb)->GetOwnFrame()->GetPosition(), wxPoint(x, y));
    EXPECT_EQ(WindowOf(reverb)->GetClientSize(), wxSize(235, 155));

    // " --- " has no window; "Window" keeps its value for the next type.
    SetType(CEffectMgr::kTypeNone);
    Tick();
    EXPECT_TRUE(OpenWindows().empty());
    EXPECT_EQ(WindowSetting(), 1.0f);
}

TEST_F(CGuiEffectWindowsTest, TheCloseBoxClearsWindowAndTheEditorsCloseKeepsIt)
{
    SetType(CEffectMgr::kTypeEcho);
    SetWindow(true);
    Tick();
    const CEffect* echo = static_cast<CEffect*>(Slot().GetEcho());
    ASSERT_NE(WindowOf(echo), nullptr);

    // The editor closes and opens again: the window comes back at the first tick.
    m_env.close();
    EXPECT_TRUE(OpenWindows().empty());
    EXPECT_EQ(WindowSetting(), 1.0f);
    Open();
    Tick();
    ASSERT_NE(WindowOf(echo), nullptr);

    // The user's close box: "Window" goes to 0 and the window stays closed.
    WindowOf(echo)->GetOwnFrame()->Close(true);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(WindowSetting(), 0.0f);
    Tick();
    EXPECT_TRUE(OpenWindows().empty());
}

TEST_F(CGuiEffectWindowsTest, WindowSetWhileTheEditorIsClosedOpensNothingUntilTheNextOpen)
{
    m_env.close();
    SetType(CEffectMgr::kTypeEcho);
    SetWindow(true);
    Windows().Update();
    EXPECT_TRUE(OpenWindows().empty());
    Open();
    Tick();
    EXPECT_EQ(OpenWindows().size(), 1u);
}

TEST_F(CGuiEffectWindowsTest, ThePhaserWindowHoldsItsLfosControls)
{
    SetType(CEffectMgr::kTypePhaser);
    SetWindow(true);
    Tick();
    CPhaser* phaser = Slot().GetPhaser();
    CGuiWindow* window = WindowOf(phaser);
    ASSERT_NE(window, nullptr);
    std::set<int> lfoIds;
    for (const CParameter* parameter : ParametersShown(window))
        if (phaser->GetLfo().FindParameter(parameter->GetId()) == parameter)
            lfoIds.insert(parameter->GetId());
    // Every LFO parameter but the wave, whose curve display needs a curve provider the LFO does not offer.
    for (int id : {CLfo::kRateId, CLfo::kSyncId, CLfo::kPhaseId, CLfo::kPwmId, CLfo::kStepRateId,
                   CLfo::kStepSyncId, CLfo::kGlideId})
        EXPECT_EQ(lfoIds.count(id), 1u) << id;
}

TEST_F(CGuiEffectWindowsTest, TheBarsWriteAndReadRestoreTheValuesAndForeignDataChangesNothing)
{
    ScratchDir dir;
    SetType(CEffectMgr::kTypeEcho);
    SetWindow(true);
    Tick();
    CEchoeStereoEffect* echo = Slot().GetEcho();
    const std::vector<CGuiParamButton*> echoBar = BarOf(WindowOf(echo));
    ASSERT_EQ(echoBar.size(), 4u);
    // The row ends in the window's top right corner.
    EXPECT_EQ(echoBar.back()->GetRect().GetRight() + 1, 290 - CGuiCopyPasteBar::kTopRightInsetX);

    echo->SetParameterValue(CEchoeStereoEffect::kFeedbackId, 0.2f);
    m_chosenPath = dir.File("echo.vmd");
    Click(echoBar[kWriteButton]);
    echo->SetParameterValue(CEchoeStereoEffect::kFeedbackId, 0.9f);
    Click(echoBar[kReadButton]);
    EXPECT_FLOAT_EQ(echo->FindParameter(CEchoeStereoEffect::kFeedbackId)->GetValue(), 0.2f);

    // The echo's file read into the reverb: the message at the next tick, and the reverb as it was.
    SetType(CEffectMgr::kTypeReverb);
    Tick();
    CReverb* reverb = Slot().GetReverb();
    const float duration = reverb->FindParameter(CReverb::kDurationId)->GetValue();
    Click(BarOf(WindowOf(reverb))[kReadButton]);
    Tick();
    EXPECT_EQ(m_messages,
              std::vector<std::string>{"Effect Manager Error: Data not suitable for this effect"});
    EXPECT_EQ(reverb->FindParameter(CReverb::kDurationId)->GetValue(), duration);
}

// Each effect's window as it looks (a screenshot per effect in gui-artefacts/) with its panel bitmap drawn
// at the top left: the link's pixels differ from the background beside it.
TEST_F(CGuiEffectWindowsTest, EveryEffectsWindowShowsItsTitleLink)
{
    guihost::X11TestDisplay x11;
    ASSERT_TRUE(x11.IsOpen());
    const std::filesystem::path folder(VIRMOL_GUI_ARTEFACTS_DIR);
    std::filesystem::create_directories(folder);
    SetWindow(true);
    for (CEffect* effect : Slot().GetEffects())
    {
        SCOPED_TRACE(effect->GetName());
        SetType(effect->GetTypeId());
        Tick();
        CGuiWindow* window = WindowOf(effect);
        ASSERT_NE(window, nullptr);
        window->GetOwnFrame()->Raise();
        guitest::RunEventLoop(300);
        const auto links = ChildrenOfType<CGuiHyperlink>(window);
        ASSERT_EQ(links.size(), 1u);
        const wxRect link = links[0]->GetScreenRect();
        ASSERT_GT(link.width, 10);
        int inked = 0;
        for (int y = link.y; y < link.GetBottom(); ++y)
        {
            const guihost::Rgb beside = x11.Pixel(link.GetRight() + 2, y);
            for (int x = link.x; x < link.GetRight(); ++x)
                inked += x11.Pixel(x, y) == beside ? 0 : 1;
        }
        EXPECT_GT(inked, 20);
        EXPECT_TRUE(x11.Screenshot((folder / ("effect-window-" + effect->GetName() + ".png")).string()));
    }
}
