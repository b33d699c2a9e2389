// The program panel of the main window and the "Preset Bank" window in a wxWidgets host: the name typed and
// where it goes, previous and next, the bank list following the host, preset and bank files, the clipboard,
// the record button, and a host changing programs from its own thread while the editor runs.

#include "gui/program/CProgramInfoWindow.h"

#include "engine/core/env/CEditorMirrorSink.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/voice/recorder/CAudioRecorder.h"
#include "engine/voice/recorder/RecorderTestSupport.h"
#include "gui/EditorTestFixture.h"
#include "gui/GuiEventLoop.h"
#include "gui/WindowTestSupport.h"
#include "gui/controls/buttons/CGuiCopyPasteBar.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/controls/text/CGuiParamLabel.h"
#include "gui/controls/text/CGuiParamTextEditor.h"
#include "gui/env/CGuiUiServices.h"
#include "gui/program/CProgramWindow.h"
#include "gui/program/CProgramWindowMgr.h"
#include "gui/windows/CGuiFrame.h"
#include "support/ByteFixtures.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/uiaction.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

namespace
{
constexpr int kInputSettleMs = 80;

class CProgramWindowsTest : public guitest::EditorTestFixture
{
protected:
    CProgramWindowsTest()
    {
        m_env.GetUiServices()->SetDialogSink(std::make_unique<guitest::ScriptedDialogSink>(
            m_dialogs.path, m_dialogs.messages, &m_dialogs.proposedNames));
        m_plugIn->setProgram(3);
        Open();
        Tick();
    }

    CProgramMgr* Programs() { return m_plugIn->GetProgramMgr(); }
    std::string Name(int index) { return Programs()->GetProgramName(index); }
    CProgramInfoWindow* Panel()
    {
        return static_cast<CProgramInfoWindow*>(Main()->GetPanel(CPlugInWindow::EPanel::Program));
    }
    std::string Field() { return Panel()->GetNameEditor()->GetValue().ToStdString(); }
    void Press(int command) { Panel()->OnEvent(CGuiWindow::kLeftDownEvent, command, nullptr); }
    CProgramWindow* Bank() { return m_env.GetProgramWindowMgr()->GetProgramWindow(); }
    // The editor's 100 ms tick.
    void Tick()
    {
        m_env.Notify();
        wxTheApp->ProcessPendingEvents();
    }
    void Settle() { guitest::RunEventLoop(kInputSettleMs); }
    void ClickAt(wxWindow* window, const wxPoint& point)
    {
        m_input.MouseMove(window->ClientToScreen(point));
        Settle();
        m_input.MouseClick();
        Settle();
    }
    // The button marked as the current program, -1 for none or several.
    int MarkedButton()
    {
        int marked = -1;
        const std::vector<CGuiParamButton*>& buttons = Bank()->GetNumberButtons();
        for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
            if (buttons[i]->GetFrameIndex() == 1)
            {
                if (marked != -1)
                    return -1;
                marked = i;
            }
        return marked;
    }
    std::vector<std::string> ShownNames()
    {
        std::vector<std::string> names;
        for (const CGuiParamLabel* label : Bank()->GetNameLabels())
            names.push_back(label->GetShownText());
        return names;
    }
    std::vector<std::string> BankNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Programs()->GetProgramCount(); ++i)
            names.push_back(Name(i));
        return names;
    }

    // What the dialogs were answered with and what they showed.
    struct DialogRecord
    {
        std::string path;
        std::vector<std::string> messages;
        std::vector<std::string> proposedNames;
    };
    DialogRecord m_dialogs;
    wxUIActionSimulator m_input;
};
} // namespace

TEST_F(CProgramWindowsTest, ANameTypedThenNextRenamesTheProgramItWasTypedForAndShowsTheNext)
{
    const std::string next = Name(4);
    CGuiParamTextEditor* field = Panel()->GetNameEditor();
    ClickAt(field, wxPoint(20, 8));
    ASSERT_TRUE(field->HasFocus());
    field->SelectAll();
    m_input.Text("Typed Bass");
    Settle();
    ASSERT_EQ(Field(), "Typed Bass");
    EXPECT_NE(Name(3), "Typed Bass"); // not yet committed

    // The "next" button, with the real pointer.
    CGuiParamButton* nextButton = nullptr;
    for (wxWindow* child : Panel()->GetChildren())
        if (auto* button = dynamic_cast<CGuiParamButton*>(child))
            if (button->GetControlId() == CProgramInfoWindow::kNextCommand)
                nextButton = button;
    ASSERT_NE(nextButton, nullptr);
    ClickAt(nextButton, wxPoint(3, 3));
    EXPECT_EQ(Programs()->GetCurProgram(), 4);
    EXPECT_EQ(Name(3), "Typed Bass");
    EXPECT_EQ(Name(4), next);
    Tick();
    EXPECT_EQ(Field(), next);
}

TEST_F(CProgramWindowsTest, PreviousAndNextStopAtTheBanksEnds)
{
    struct Case
    {
        int from;
        int command;
        int expected;
    };
    const int last = Programs()->GetProgramCount() - 1;
    ASSERT_EQ(last, 31);
    for (const Case& c : {Case{0, CProgramInfoWindow::kPreviousCommand, 0},
                          Case{last, CProgramInfoWindow::kNextCommand, last},
                          Case{1, CProgramInfoWindow::kPreviousCommand, 0},
                          Case{last - 1, CProgramInfoWindow::kNextCommand, last}})
    {
        m_plugIn->setProgram(c.from);
        Tick();
        Press(c.command);
        EXPECT_EQ(Programs()->GetCurProgram(), c.expected) << c.from << " " << c.command;
        EXPECT_EQ(Field(), Name(c.expected));
    }
}

TEST_F(CProgramWindowsTest, ANameTypedSurvivesAHostProgramChangeOnAnotherThread)
{
    const std::string next = Name(7);
    Panel()->GetNameEditor()->SetValue("Host Race"); // as typing does: the field's text event
    std::thread host([this] { m_plugIn->setProgram(7); });
    host.join();
    EXPECT_EQ(Name(3), "Host Race");
    EXPECT_EQ(Name(7), next);
    EXPECT_EQ(Field(), "Host Race"); // nothing of the field was touched on the host's thread
    Tick();
    EXPECT_EQ(Field(), next);
    // A focus loss after the change commits nothing more: program 7 keeps its name.
    Panel()->OnEvent(kEventFocusLost, CProgramInfoWindow::kNameEditorId, nullptr);
    EXPECT_EQ(Name(7), next);
}

TEST_F(CProgramWindowsTest, ANameTypedIsCommittedWhenTheEditorCloses)
{
    Panel()->GetNameEditor()->SetValue("Closing Pad");
    m_env.close();
    EXPECT_EQ(Name(3), "Closing Pad");
}

TEST_F(CProgramWindowsTest, BankTogglesTheListWhichFollowsTheHostAtTheNextTick)
{
    EXPECT_EQ(Bank(), nullptr);
    Press(CProgramInfoWindow::kBankCommand);
    ASSERT_NE(Bank(), nullptr);
    CGuiWindow* window = m_env.GetProgramWindowMgr()->GetWindow();
    ASSERT_NE(window->GetOwnFrame(), nullptr);
    EXPECT_EQ(window->GetClientSize(), wxSize(CProgramWindowMgr::kWidth, CProgramWindowMgr::kHeight));
    EXPECT_EQ(window->GetOwnFrame()->GetTitle(), m_env.GetTitle() + " - Preset Bank");
    ASSERT_EQ(Bank()->GetNumberButtons().size(), 32u);
    EXPECT_EQ(ShownNames(), BankNames());
    EXPECT_EQ(MarkedButton(), 3);

    // The host changes the program and renames one on its own thread: shown at the next tick.
    std::thread host(
        [this]
        {
            m_plugIn->setProgram(9);
            char name[] = "From Host";
            m_plugIn->setProgramName(name);
        });
    host.join();
    EXPECT_EQ(MarkedButton(), 3);
    Tick();
    EXPECT_EQ(MarkedButton(), 9);
    EXPECT_EQ(ShownNames()[9], "From Host");
    EXPECT_EQ(Field(), "From Host");

    // A click on a name selects its program and marks its number.
    ClickAt(Bank()->GetNameLabels()[5], wxPoint(10, 5));
    EXPECT_EQ(Programs()->GetCurProgram(), 5);
    EXPECT_EQ(MarkedButton(), 5);

    Press(CProgramInfoWindow::kBankCommand);
    EXPECT_EQ(Bank(), nullptr);
}

TEST_F(CProgramWindowsTest, ABankReadThroughTheDialogRefreshesAllNamesAndAPresetThatDoesNotFitChangesNothing)
{
    ScratchDir dir;
    Press(CProgramInfoWindow::kBankCommand);
    ASSERT_NE(Bank(), nullptr);
    const std::vector<std::string> saved = BankNames();
    m_dialogs.path = dir.File("bank.fxb");
    Bank()->OnEvent(CGuiWindow::kLeftDownEvent, CGuiCopyPasteBar::kWrite, nullptr);
    for (int i = 0; i < 32; ++i)
    {
        m_plugIn->setProgram(i);
        char name[] = "Renamed";
        m_plugIn->setProgramName(name);
    }
    Tick();
    EXPECT_EQ(ShownNames(), std::vector<std::string>(32, "Renamed"));
    Bank()->OnEvent(CGuiWindow::kLeftDownEvent, CGuiCopyPasteBar::kRead, nullptr);
    EXPECT_EQ(BankNames(), saved);
    EXPECT_EQ(ShownNames(), saved);
    Tick();
    EXPECT_TRUE(m_dialogs.messages.empty());

    // A bank file offered as a preset, and a file of no known kind: nothing changes and the user is told.
    for (const std::string& path : {dir.File("bank.fxb"), dir.File("noise.fxp")})
    {
        std::ofstream(dir.File("noise.fxp"), std::ios::binary) << "CcnK not a preset at all";
        m_dialogs.messages.clear();
        m_dialogs.path = path;
        const std::string name = Name(-1);
        Press(CGuiCopyPasteBar::kRead);
        Tick(); // messages are shown at the tick
        EXPECT_EQ(Name(-1), name) << path;
        EXPECT_EQ(BankNames(), saved) << path;
        EXPECT_EQ(m_dialogs.messages.size(), 1u) << path;
    }
}

TEST_F(CProgramWindowsTest, APresetRoundTripsThroughAFileAndThroughTheClipboard)
{
    ScratchDir dir;
    // A value of program 3 that programs 10 and 11 do not share, so that a value read back is the preset's.
    m_plugIn->setProgram(10);
    const float otherValue = m_plugIn->getParameter(0);
    m_plugIn->setProgram(3);
    m_plugIn->setParameter(0, otherValue < 0.5f ? 0.8f : 0.2f);
    const float written = m_plugIn->getParameter(0);
    Panel()->GetNameEditor()->SetValue("Written");
    m_dialogs.path = dir.File("preset.fxp");
    Press(CGuiCopyPasteBar::kWrite); // the typed name goes into the file
    EXPECT_EQ(Name(3), "Written");
    Press(CGuiCopyPasteBar::kCopy);
    {
        // On the desktop's clipboard, under the preset's own format.
        wxClipboardLocker locker;
        EXPECT_TRUE(wxTheClipboard->IsSupported(
            wxDataFormat(wxString::FromUTF8(m_plugIn->GetChunkClipboardFormat(true)))));
    }

    m_plugIn->setProgram(10);
    Press(CGuiCopyPasteBar::kRead);
    EXPECT_EQ(Name(10), "Written");
    EXPECT_FLOAT_EQ(m_plugIn->getParameter(0), written);
    m_plugIn->setProgram(11);
    Press(CGuiCopyPasteBar::kPaste);
    EXPECT_EQ(Name(11), "Written");
    EXPECT_FLOAT_EQ(m_plugIn->getParameter(0), written);
    Tick();
    EXPECT_EQ(Field(), "Written");
    EXPECT_TRUE(m_dialogs.messages.empty());
}

TEST_F(CProgramWindowsTest, TheRecordButtonStartsAndStopsTheRecorderAndLeavesA16BitStereoWav)
{
    ScratchDir dir;
    const std::string path = dir.File("take.wav");
    m_dialogs.path = path;
    CGuiParamButton* record = Panel()->GetRecordButton();
    ASSERT_NE(record, nullptr);
    ClickAt(record, wxPoint(4, 4));
    ASSERT_TRUE(m_plugIn->GetRecorder().IsRecording());
    ASSERT_EQ(m_dialogs.proposedNames.size(), 1u);
    EXPECT_EQ(m_dialogs.proposedNames[0], CAudioRecorder::SanitiseFileName(Name(3)) + ".WAV");
    EXPECT_EQ(record->GetFrameIndex(), 1);

    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    recordertest::RecordingRig::ChordEvents(*m_plugIn, true);
    for (int i = 0; i < 40; ++i)
        m_plugIn->processReplacing(nullptr, outputs, 512);
    ClickAt(record, wxPoint(4, 4));
    EXPECT_FALSE(m_plugIn->GetRecorder().IsRecording());
    EXPECT_EQ(record->GetFrameIndex(), 0);
    ASSERT_TRUE(recordertest::WaitUntilFinished(m_plugIn->GetRecorder()));
    Tick();
    const recordertest::WavFile wav = recordertest::ReadWav(path);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_GT(wav.dataBytes, 0u);
}

namespace
{
// An editor process's sink as far as the record button meets it: the button asks it, the light shows what
// it says of the plug-in's recorder.
class PlugInRecorderSink : public CEditorMirrorSink
{
public:
    void OnValueStored(const CParameter&, bool) override {}
    void OnEditorValue(const CParameter&) override {}
    void OnMidiRequest(const CParameter&, CModuleEnv::EMidiRequest) override {}
    void OnProgramSelected(int) override {}
    void OnChunkLoaded(const std::vector<std::uint8_t>&, bool) override {}
    void OnModuleDataLoaded(const CProgram&) override {}
    void OnNote(bool, int, int) override {}
    void OnRecorderToggle() override
    {
        ++toggles;
        recording = !recording;
    }
    bool IsPlugInRecording() const override { return recording; }

    bool recording = false;
    int toggles = 0;
};
} // namespace

// In an editor process the light reads the plug-in's recorder, as its link says, at every tick: the button
// asks the plug-in, and the instance of the editor's own never records.
TEST_F(CProgramWindowsTest, InAMirrorTheRecordLightShowsThePlugInsRecorder)
{
    PlugInRecorderSink sink;
    m_plugIn->SetMirrorSink(&sink);
    CGuiParamButton* record = Panel()->GetRecordButton();
    ASSERT_NE(record, nullptr);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int light;
    };
    const Step steps[] = {
        {"the button pressed", [&] { ClickAt(record, wxPoint(4, 4)); }, 1},
        {"a tick", [&] { Tick(); }, 1},
        {"the plug-in stopped by itself", [&] { sink.recording = false; }, 0},
        {"the plug-in started from elsewhere", [&] { sink.recording = true; }, 1},
        {"the button pressed again", [&] { ClickAt(record, wxPoint(4, 4)); }, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        Tick();
        EXPECT_EQ(record->GetFrameIndex(), step.light);
        EXPECT_FALSE(m_plugIn->GetRecorder().IsOpen());
    }
    EXPECT_EQ(sink.toggles, 2);
    EXPECT_TRUE(m_dialogs.proposedNames.empty()) << "the editor's own recorder asked for a file";
    m_plugIn->SetMirrorSink(nullptr);
}

// Two hundred program changes from a host thread while an audio thread renders and the editor ticks:
// nothing crashes, and what the editor shows at the end is the bank's.
TEST_F(CProgramWindowsTest, TwoHundredHostProgramChangesWhileRenderingLeaveTheBanksNamesShown)
{
    Press(CProgramInfoWindow::kBankCommand);
    ASSERT_NE(Bank(), nullptr);
    std::atomic<bool> hostDone{false};
    std::atomic<bool> stopAudio{false};
    std::thread audio(
        [this, &stopAudio]
        {
            std::vector<float> left(256), right(256);
            float* outputs[2] = {left.data(), right.data()};
            while (!stopAudio)
                m_plugIn->processReplacing(nullptr, outputs, 256);
        });
    std::thread host(
        [this, &hostDone]
        {
            for (int i = 0; i < 200; ++i)
            {
                m_plugIn->setProgram((i * 7) % 32);
                if (i % 10 == 0)
                {
                    char name[] = "Host Name";
                    m_plugIn->setProgramName(name);
                }
            }
            hostDone = true;
        });
    while (!hostDone)
    {
        Panel()->GetNameEditor()->SetValue("Typing");
        Tick();
    }
    host.join();
    stopAudio = true;
    audio.join();
    Tick();
    EXPECT_EQ(ShownNames(), BankNames());
    EXPECT_EQ(MarkedButton(), Programs()->GetCurProgram());
    EXPECT_EQ(Field(), Name(-1));
}
