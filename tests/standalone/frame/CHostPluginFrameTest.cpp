// The standalone program's frame with the engine's editor inside (the wxWidgets-host path): its style,
// title, size and menu, the commands by their events, and the close box ending the editor.

#include "../SoloTestSupport.h"

#include "engine/core/instance/CPlugIn.h"
#include "platform/vst/AEffEditor.h"

#include "gui/GuiEventLoop.h"
#include "standalone/app/CHostWxDialogSink.h"
#include "standalone/frame/CHostPluginFrame.h"
#include "standalone/proxy/CPluginProxy.h"

#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>

using solotest::SoloFixture;

namespace
{
class CHostPluginFrameTest : public SoloFixture
{
protected:
    CHostPluginFrameTest() { CHostPluginMgr::SetEditorsWanted(true); }
    ~CHostPluginFrameTest() override { CHostPluginMgr::SetEditorsWanted(false); }

    void StartDriver()
    {
        TestDriverSetup setup;
        AddDriver(setup);
        Configure(CHostConfiguration::kDriverNameKey, setup.name);
        ASSERT_EQ(CHostAsioSystem::GetInstance()->Start(), 0);
    }
    static void SendMenuCommand(wxFrame& frame, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&frame);
        frame.GetEventHandler()->ProcessEvent(event);
    }
};
} // namespace

TEST_F(CHostPluginFrameTest, TheFrameHasAFixedSizeCaptionTitleAndTheSystemMenu)
{
    StartDriver();
    CHostPluginMgr::GetInstance()->Start();
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->GetActive();
    CHostPluginFrame* frame = proxy->GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(sink.oneCaptions.empty()); // a running driver: no driver dialog
    const long style = frame->GetWindowStyleFlag();
    for (long flag : {wxCAPTION, wxSYSTEM_MENU, wxCLOSE_BOX, wxMINIMIZE_BOX, wxCLIP_CHILDREN})
        EXPECT_EQ(style & flag, flag) << flag;
    EXPECT_EQ(style & wxRESIZE_BORDER, 0);
    EXPECT_EQ(style & wxMAXIMIZE_BOX, 0);
    EXPECT_TRUE(frame->IsTopLevel());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Virmol Solo");
    EXPECT_EQ(frame->GetClientSize(), wxSize(870, 650));
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
    EXPECT_TRUE(frame->GetIcons().GetIconByIndex(0).IsOk());
    EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetWidth(), 16); // the resource bitmap's, not a fallback

    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 1u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&System");
    wxMenu* system = bar->GetMenu(0);
    ASSERT_EQ(system->GetMenuItemCount(), 4u);
    EXPECT_EQ(system->FindItemByPosition(0)->GetId(), 6000);
    EXPECT_EQ(system->FindItemByPosition(0)->GetItemLabel(), "Select &ASIO driver");
    EXPECT_EQ(system->FindItemByPosition(1)->GetId(), 6001);
    EXPECT_EQ(system->FindItemByPosition(1)->GetItemLabel(), "Open ASIO &control panel");
    EXPECT_TRUE(system->FindItemByPosition(2)->IsSeparator());
    EXPECT_EQ(system->FindItemByPosition(3)->GetId(), 6002);
    EXPECT_EQ(system->FindItemByPosition(3)->GetItemLabel(), "Select &MIDI inputs");
}

TEST_F(CHostPluginFrameTest, TheMenuCommandsOpenTheirDialogsAndRestartTheDriver)
{
    StartDriver();
    midi.SetNames({"Keys"});
    CHostPluginMgr::GetInstance()->Start();
    CHostPluginFrame* frame = CHostPluginMgr::GetInstance()->GetActive()->GetFrame();
    ASSERT_NE(frame, nullptr);

    SendMenuCommand(*frame, CHostPluginFrame::kSelectDriverId);
    EXPECT_EQ(sink.oneCaptions, std::vector<std::string>{"ASIO driver selection"});
    EXPECT_EQ(sink.offered.back(), "Test Driver");
    EXPECT_EQ(sink.offered.at(static_cast<size_t>(sink.lastPreselected)), "Test Driver");

    const int initsBefore = Driver()->InitCalls();
    SendMenuCommand(*frame, CHostPluginFrame::kControlPanelId);
    EXPECT_EQ(CHostAsioSystem::GetInstance()->GetState(), CHostAsioSystem::kRunning);
    EXPECT_EQ(Driver()->InitCalls(), initsBefore); // a fresh driver object after the restart...
    EXPECT_TRUE(Driver()->Started());              // ...running again

    SendMenuCommand(*frame, CHostPluginFrame::kSelectMidiInputsId);
    EXPECT_EQ(sink.manyCaptions, std::vector<std::string>{"MIDI input selection"});
    EXPECT_EQ(sink.offered, std::vector<std::string>{"Keys"});
}

TEST_F(CHostPluginFrameTest, WithoutADriverTheDialogComesBeforeTheFrameAndTheCloseBoxEndsTheEditor)
{
    CHostPluginMgr::GetInstance()->Start();
    EXPECT_EQ(sink.oneCaptions, std::vector<std::string>{"ASIO driver selection"}); // cancelled
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->GetActive();
    CHostPluginFrame* frame = proxy->GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(CHostAsioSystem::GetInstance()->GetState(), CHostAsioSystem::kNoDriver);
    EXPECT_EQ(proxy->GetProgram(), 0);

    frame->Close(); // the close box
    EXPECT_EQ(proxy->GetFrame(), nullptr);
    EXPECT_FALSE(proxy->GetPlugIn()->getEditor()->isOpen());
    guitest::RunEventLoop(100); // the frame's deletion
}

TEST_F(CHostPluginFrameTest, TheDriverDialogShowsEveryDriverWithoutScrolling)
{
    const std::vector<std::string> drivers = {"JACK", "ALSA", "PulseAudio", "Null"};
    const std::unique_ptr<wxSingleChoiceDialog> dialog =
        CHostWxDialogSink::MakeChoiceDialog("ASIO driver selection", "Select ASIO driver", drivers, 0);
    wxListBox* list = nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (list == nullptr)
            list = dynamic_cast<wxListBox*>(child);
    ASSERT_NE(list, nullptr);
    dialog->Show(); // not modal: the test goes on while it is drawn
    guitest::RunEventLoopUntil([&] { return list->GetCountPerPage() > 0; });
    EXPECT_GE(list->GetCountPerPage(), static_cast<int>(drivers.size()));
    dialog->Hide();
}
