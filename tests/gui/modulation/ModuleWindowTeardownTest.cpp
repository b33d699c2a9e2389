// A host may close the editor and delete the plug-in before the toolkit's next idle time, when a wxWidgets
// host deletes the frames of the closed windows with their gauges, labels, menus and buttons, and the
// modulation units' windows in the panels and in an effect's window. Nothing deleted then may reach back into
// the plug-in, its editor environment or their modules (the sanitizer build tells).

#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/formant/CFormant.h"
#include "engine/voice/osc/CVco.h"
#include "gui/EditorTestFixture.h"
#include "gui/GuiEventLoop.h"
#include "gui/effects/CGuiEffectSlotWindows.h"
#include "gui/effects/CGuiEffectWindowMgr.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/toplevel.h>

TEST(ModuleWindowTeardown, WindowsDeletedAtIdleAfterThePlugInIsGoneTouchNothingOfIt)
{
    const std::size_t framesBefore = wxTopLevelWindows.GetCount();
    auto plugIn = testsupport::MakePlugIn(false);
    // The first oscillator plays into "Effect 1", whose formant effect shows its window with its units.
    plugIn->GetOscillator(0)->SetParameterValue(CVco::kOutputId, 2.0f);
    CEffectMgr& slot = *plugIn->GetEffectSlot(0);
    slot.GetTypeParameter()->SetValue(static_cast<float>(CEffectMgr::kTypeFormant));
    slot.GetWindowParameter()->SetValue(1.0f);
    auto env = std::make_unique<CPlugInGuiEnv>(plugIn.get(), true);
    env->open(new CGuiPluginMainFrame(env.get(), nullptr, "host"));
    auto* main = static_cast<CPlugInWindow*>(env->GetMainWindow());
    for (const int command :
         {CPlugInWindow::kEnvelopesCommand, CPlugInWindow::kSequencerCommand, CPlugInWindow::kShapersCommand,
          CPlugInWindow::kKeyboardCommand, CPlugInWindow::kInfoCommand})
        main->OnEvent(CGuiWindow::kLeftDownEvent, command, nullptr);
    wxTheApp->ProcessPendingEvents();
    env->Notify(); // one tick: every control has taken up its state
    ASSERT_GT(wxTopLevelWindows.GetCount(), framesBefore + 4);
    ASSERT_NE(env->GetEffectSlotWindows(0)->FindWindowMgr(slot.GetFormant())->GetWindow(), nullptr);

    env->close();
    env.reset();
    plugIn.reset();
    guitest::RunEventLoop(300);
    while (wxTheApp->ProcessIdle())
    {
    }
    // Those of earlier tests may have gone too.
    EXPECT_LE(wxTopLevelWindows.GetCount(), framesBefore) << "the frames were deleted";
}
