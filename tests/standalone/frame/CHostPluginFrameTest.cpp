// The standalone program's frame with the engine's editor inside (the wxWidgets-host path): its style,
// title, size and menu, the commands by their events, the boxes of the MIDI inputs, and the close box ending
// the editor.

#include "../SoloTestSupport.h"

#include "engine/core/programs/CProgramFileIO.h"
#include "engine/instance/CPlugIn.h"
#include "platform/vst/AEffEditor.h"

#include "gui/GuiEventLoop.h"
#include "gui/env/CGuiDialogSink.h"
#include "gui/env/CGuiUiServices.h"
#include "gui/main/CGuiEnv.h"
#include "gui/platform/NativeWindow.h"
#include "standalone/app/CHostWxDialogSink.h"
#include "standalone/frame/CHostPluginFrame.h"
#include "standalone/proxy/CPluginProxy.h"

#include "support/ProgramMgrTestSupport.h"

#include <wx/choicdlg.h>
#include <wx/filefn.h>
#include <wx/listbox.h>
#include <wx/menu.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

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
    // The engine's editor's boxes, as "caption: text".
    class EditorMessages : public CGuiDialogSink
    {
    public:
        explicit EditorMessages(std::vector<std::string>& messages) : m_messages(messages) {}
        void ShowMessage(const std::string& text, const std::string& caption, int) override
        {
            m_messages.push_back(caption + ": " + text);
        }
        bool ChooseFile(bool, const std::string&, const std::string&, const std::string&, const std::string&,
                        std::string&) override
        {
            return false;
        }

    private:
        std::vector<std::string>& m_messages;
    };
    // The editor of the active instance, open in the frame (null when there is none).
    static CGuiEnv* ActiveEditor()
    {
        CPluginProxy* proxy = CHostPluginMgr::GetInstance()->GetActive();
        auto* editor = proxy != nullptr ? dynamic_cast<CGuiEnv*>(proxy->GetPlugIn()->getEditor()) : nullptr;
        return editor != nullptr && editor->isOpen() ? editor : nullptr;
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

TEST_F(CHostPluginFrameTest, TheMenuCommandsOpenTheirDialogs)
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

    SendMenuCommand(*frame, CHostPluginFrame::kControlPanelId); // cancelled: the driver plays on
    EXPECT_EQ(sink.panelCaptions, std::vector<std::string>{"Test Driver control panel"});
    EXPECT_EQ(CHostAsioSystem::GetInstance()->GetState(), CHostAsioSystem::kRunning);
    EXPECT_TRUE(Driver()->Started());

    SendMenuCommand(*frame, CHostPluginFrame::kSelectMidiInputsId);
    EXPECT_EQ(sink.manyCaptions, std::vector<std::string>{"MIDI input selection"});
    EXPECT_EQ(sink.offered, std::vector<std::string>{"Keys"});
}

// The inputs' callbacks only raise flags; the editor's tick turns them into boxes, each once per input.
TEST_F(CHostPluginFrameTest, TheEditorsTickShowsTheBoxOfAnInputsSysExOnce)
{
    StartDriver();
    midi.SetNames({"Keys"});
    Configure(CHostConfiguration::kMidiInputsKey, "Keys");
    CHostMidiSystem::GetInstance()->Start();
    CHostPluginMgr::GetInstance()->Start();
    CGuiEnv* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    const std::vector<unsigned char> sysEx = {0xF0, 0x43, 0x10, 0x4C, 0xF7};
    for (std::uint32_t i = 0; i < 3; ++i)
        midi.Send("Keys", sysEx, i);
    EXPECT_TRUE(sink.boxes.empty());
    editor->Notify();
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, "Long midi messages (SysEx) not yet supported");
    EXPECT_EQ(sink.boxes[0].caption, "Unsupported");
    midi.Send("Keys", sysEx, 9);
    guitest::RunEventLoop(3 * CGuiEnv::kTimerPeriodMs);
    EXPECT_EQ(sink.boxes.size(), 1u);
}

// While the frame is open its state is saved by the editor's ticks, a quiet second after a change: the
// program keeps no save timer beside them.
TEST_F(CHostPluginFrameTest, TheEditorsTicksSaveAChangeOnceItHasRestedForASecond)
{
    StartDriver();
    CHostPluginMgr::GetInstance()->Start();
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->GetActive();
    CGuiEnv* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    const std::string path = CPluginProxy::StateFilePath();
    proxy->SetProgramName("Saved By Ticks");
    editor->Notify(); // the change is seen
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(path)));
    std::this_thread::sleep_for(CHostSaveSchedule::kQuietTime + std::chrono::milliseconds(50));
    editor->Notify();
    std::ifstream in(path, std::ios::binary);
    const std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(state.find("Saved By Ticks"), std::string::npos);
}

// At rest the editor's tick asks the X server nothing: the frame learns of its moves from the toolkit, and
// nothing that did not change is drawn again.
TEST_F(CHostPluginFrameTest, AnEditorTickAtRestSendsTheXServerNoRequest)
{
    StartDriver();
    CHostPluginMgr::GetInstance()->Start();
    CGuiEnv* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    guitest::RunEventLoop(3 * CGuiEnv::kTimerPeriodMs); // the first paint and the first ticks
    editor->Notify();
    const unsigned long before = guiplatform::SentXRequestCount();
    editor->Notify();
    EXPECT_EQ(guiplatform::SentXRequestCount(), before);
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

// The bank of the state file holds a program of a later version: the engine reads it as a host's bank, and
// the program's box about the copy it kept of the file carries the engine's warning, which the editor's
// ticks then do not show a second time.
TEST_F(CHostPluginFrameTest, AStateFileHoldingAProgramOfALaterVersionShowsTheIncompatibleWarningOnce)
{
    using namespace programtest;
    std::string name;
    {
        auto source = testsupport::MakePlugIn();
        const Bytes bank = GetChunk(*source, false);
        name = source->GetProgramMgr()->GetProgramName(5);
        const Bytes later = WithEntry(bank, 5, name, WithUnknownParameter(ReadEntry(bank, 5).second));
        ASSERT_TRUE(CProgramFileIO(*source).WriteFile(wxString::FromUTF8(CPluginProxy::StateFilePath()),
                                                      later.data(), static_cast<std::int32_t>(later.size()),
                                                      false, ""));
    }
    StartDriver();
    CHostPluginMgr::GetInstance()->Start();
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->GetActive();
    auto* editor = dynamic_cast<CGuiEnv*>(proxy->GetPlugIn()->getEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isOpen());
    std::vector<std::string> messages;
    editor->GetUiServices()->SetDialogSink(std::make_unique<EditorMessages>(messages));
    guitest::RunEventLoop(300);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(proxy->GetPlugIn()->GetProgramMgr()->GetProgramName(5), name);
    ASSERT_EQ(sink.boxes.size(), 1u);
    const std::string& text = sink.boxes[0].text;
    EXPECT_NE(text.find(CPluginProxy::StateFilePath() + ".kept-"), std::string::npos) << text;
    EXPECT_NE(text.find("Preset " + name + " is incompatible! " + CProgramMgr::kIncompatibleText),
              std::string::npos)
        << text;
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
