// A host may close the editor and delete the plug-in before the toolkit's next idle time, when a wxWidgets
// host deletes the frames of the closed windows with their gauges, labels, menus and buttons. Nothing deleted
// then may reach back into the plug-in, its editor environment or their modules (the sanitizer build tells).

#include "gui/EditorTestFixture.h"
#include "gui/GuiEventLoop.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/toplevel.h>

TEST(ModuleWindowTeardown, WindowsDeletedAtIdleAfterThePlugInIsGoneTouchNothingOfIt)
{
    const std::size_t framesBefore = wxTopLevelWindows.GetCount();
    auto plugIn = testsupport::MakePlugIn(false);
    auto env = std::make_unique<CPlugInGuiEnv>(plugIn.get(), true);
    env->open(new CGuiPluginMainFrame(env.get(), nullptr, "host"));
    auto* main = static_cast<CPlugInWindow*>(env->GetMainWindow());
    for (const int command :
         {CPlugInWindow::kEnvelopesCommand, CPlugInWindow::kSequencerCommand, CPlugInWindow::kShapersCommand,
          CPlugInWindow::kKeyboardCommand, CPlugInWindow::kInfoCommand})
        main->OnEvent(CGuiWindow::kLeftDownEvent, command, nullptr);
    wxTheApp->ProcessPendingEvents();
    env->Notify(); // one tick: every control has taken up its state
    ASSERT_GT(wxTopLevelWindows.GetCount(), framesBefore + 3);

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
