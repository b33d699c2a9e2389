// The engine's messages and dialogs with the editor: shown on the GUI thread by the editor's timer, never
// where they are raised (inside a host call, on another thread); file dialogs only on the GUI thread.

#include "gui/env/CGuiUiServices.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CFileMgr.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "gui/env/CGuiDialogSink.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "support/ProgramMgrTestSupport.h"
#include "support/TestEnv.h"

#include "gui/GuiEventLoop.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cstdio>
#include <cstdlib>

#include <thread>
#include <vector>

// Checks how messages and file dialogs raised through a plug-in's GetUi() reach the user. The
// services hand both to a CGuiDialogSink, which several tests replace with one that records or
// answers, so that no box opens; where the toolkit's own dialogs stay in place, the test program's
// hook answers them. A message waits in a queue until RunEventLoop lets the editor's timer tick,
// while a file dialog is answered inside the call, so the tests look at the record both before and
// after running the loop. The second fixture opens two instances to pass a program through the
// clipboard and a data file through the disk.
int ModalDialogsAnswered(); // the test program's modal dialog hook

using guitest::RunEventLoop;

namespace
{
// Lives in the fixture and not in the sink, because the sink is given away to the services. The
// three vectors grow together: entry i of each belongs to the same message.
struct DialogRecord
{
    std::vector<std::string> messages;
    std::vector<int> styles;
    std::vector<std::thread::id> threads;
    int fileDialogs = 0;
};

class RecordingSink : public CGuiDialogSink
{
public:
    explicit RecordingSink(DialogRecord& record) : m_record(record) {}
    void ShowMessage(const std::string& text, const std::string& caption, int style) override
    {
        // Caption and text are joined so that one comparison covers both: "first" with the caption
        // "Virmol" is kept as "Virmol: first".
        m_record.messages.push_back(caption + ": " + text);
        m_record.styles.push_back(style);
        m_record.threads.push_back(std::this_thread::get_id());
    }
    bool ChooseFile(bool, const std::string&, const std::string&, const std::string&, const std::string&,
                    std::string& path) override
    {
        ++m_record.fileDialogs;
        path = "/tmp/chosen.fxp";
        return true;
    }

private:
    DialogRecord& m_record;
};

class CGuiUiServicesTest : public ::testing::Test
{
protected:
    // The plug-in is declared before the environment, so it exists when its pointer is passed
    // here. The body runs once all members are built, which lets the sink take m_record although
    // it is declared last.
    CGuiUiServicesTest() : m_plugIn(testsupport::MakePlugIn(true)), m_env(m_plugIn.get(), true)
    {
        m_env.GetUiServices()->SetDialogSink(std::make_unique<RecordingSink>(m_record));
        m_env.open(new CGuiPluginMainFrame(&m_env, nullptr, "host"));
    }
    // Closes the editor while the plug-in, the environment and the record all still exist; the
    // members go only after this body.
    ~CGuiUiServicesTest() override { m_env.close(); }

    std::unique_ptr<CPlugIn> m_plugIn;
    CPlugInGuiEnv m_env;
    DialogRecord m_record;
};
} // namespace

TEST_F(CGuiUiServicesTest, MessagesRaisedAnywhereAreShownLaterByTheTimerOnTheGuiThreadInOrder)
{
    // The plug-in must hand out the environment's own services object, otherwise the messages
    // below would never reach the recording sink.
    EXPECT_EQ(&m_plugIn->GetUi(), m_env.GetUiServices());
    m_plugIn->GetUi().ShowMessage("first", "Virmol", vmUiServices::kButtonOk); // as inside a host call
    std::thread other([this]
                      { m_plugIn->GetUi().ShowMessage("second", "Virmol Error", vmUiServices::kIconError); });
    // Joining before the checks fixes the order, "first" and then "second", and makes sure the
    // second message has been raised by the time the record is found empty.
    other.join();
    EXPECT_TRUE(m_record.messages.empty()); // nothing shown where it was raised

    RunEventLoop(300);
    EXPECT_EQ(m_record.messages, (std::vector<std::string>{"Virmol: first", "Virmol Error: second"}));
    for (std::thread::id thread : m_record.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(CGuiUiServicesTest, AFloodOfMessagesIsCutAtTheQueuesLimit)
{
    // The loop must raise at least as many messages as the limit, or the count below could not
    // reach it. The equal texts also show that repeats are queued one by one and not merged.
    for (int i = 0; i < 100; ++i)
        m_plugIn->GetUi().ShowMessage("again", "Virmol", vmUiServices::kButtonOk);
    EXPECT_EQ(m_env.GetUiServices()->GetQueuedMessageCount(),
              static_cast<int>(CGuiUiServices::kMaxQueuedMessages));
    // After the ticks the sink has received just the limit, so the surplus was dropped and not
    // held back for later.
    RunEventLoop(300);
    EXPECT_EQ(m_record.messages.size(), CGuiUiServices::kMaxQueuedMessages);
}

// A preset from the host that this version cannot read as its version requires: the host's call returns
// at once, and the editor's next tick shows the box, stay-on-top with an exclamation icon. A preset with a
// parameter this version lacks is applied as far as it goes; one it cannot read at all changes nothing.
TEST_F(CGuiUiServicesTest, APresetThatDoesNotFitThisVersionShowsTheIncompatibleBoxAtTheNextTick)
{
    using namespace programtest;
    auto source = testsupport::MakePlugIn();
    char name[] = "Future";
    source->setProgramName(name);
    Gain(*source)->SetValue(0.25f);
    // Takes the first entry of a real chunk as a pair of name and bytes. The applied preset reuses
    // both and only adds a parameter, so it still carries the name "Future" and the gain 0.25.
    const std::pair<std::string, Bytes> entry = ReadEntry(GetChunk(*source, true), 0);
    const Bytes applied = PresetChunk(entry.first, WithUnknownParameter(entry.second));
    const Bytes unreadable = PresetChunk("00_Later.dat", UnreadableLaterProgram("Later"));
    const std::string text = CProgramMgr::kIncompatibleText;
    constexpr int kStyle =
        vmUiServices::kButtonOk | vmUiServices::kIconExclamation | vmUiServices::kStayOnTop;

    m_plugIn->setProgram(3);
    // Differs from the source's 0.25, so the gain alone tells whether a preset was applied. The
    // snapshot has to come after this line to serve as the unchanged state.
    Gain(*m_plugIn)->SetValue(0.75f);
    const BankState before = Snapshot(*m_plugIn);
    // A thread of its own stands for the host; it is joined in the same statement, so the call has
    // ended before the state is compared.
    std::thread([&] { SetChunk(*m_plugIn, unreadable, true); }).join();
    EXPECT_TRUE(Snapshot(*m_plugIn) == before);
    EXPECT_TRUE(m_record.messages.empty()); // nothing inside the host's call
    RunEventLoop(300);
    EXPECT_EQ(m_record.messages, std::vector<std::string>{"Preset Later is incompatible!: " + text});
    EXPECT_EQ(m_record.styles, std::vector<int>{kStyle});
    EXPECT_TRUE(Snapshot(*m_plugIn) == before); // the box changes nothing either

    // Assigning an empty record clears the first box's entries but keeps the same object, to which
    // the sink holds a reference.
    m_record = DialogRecord();
    std::thread([&] { SetChunk(*m_plugIn, applied, true); }).join();
    EXPECT_EQ(m_plugIn->GetProgramMgr()->GetProgramName(3), "Future");
    EXPECT_FLOAT_EQ(Gain(*m_plugIn)->GetValue(), 0.25f);
    RunEventLoop(300);
    EXPECT_EQ(m_record.messages, std::vector<std::string>{"Preset Future is incompatible!: " + text});
    EXPECT_EQ(m_record.styles, std::vector<int>{kStyle});
    for (std::thread::id thread : m_record.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    // The preset went into the program that was current, number 3, without switching to another.
    EXPECT_EQ(m_plugIn->GetProgramMgr()->GetCurProgram(), 3);
}

TEST_F(CGuiUiServicesTest, FileDialogsOpenOnlyOnTheGuiThread)
{
    std::string path;
    // Starts as true, so the false expected below can only come from the call itself.
    bool chosenElsewhere = true;
    std::thread other([&]
                      { chosenElsewhere = m_plugIn->GetUi().ChooseFile(false, "Load", "*.fxp", "", path); });
    other.join();
    EXPECT_FALSE(chosenElsewhere);
    // The refused request never reached the sink. It is not queued as a message would be, since
    // its caller needs the answer at once.
    EXPECT_EQ(m_record.fileDialogs, 0);
    EXPECT_TRUE(m_plugIn->GetUi().ChooseFile(false, "Load", "*.fxp", "", path));
    EXPECT_EQ(path, "/tmp/chosen.fxp");
}

TEST(CGuiUiServicesToolkit, TheToolkitsDialogsAreAnsweredByTheTestsHookAndNeverHang)
{
    auto plugIn = testsupport::MakePlugIn(false);
    CPlugInGuiEnv env(plugIn.get(), true);
    env.open(new CGuiPluginMainFrame(&env, nullptr, "host"));
    // The hook's counter belongs to the whole test program, so only the difference from this value
    // counts.
    const int before = ModalDialogsAnswered();
    plugIn->GetUi().ShowMessage("a warning", "Virmol", vmUiServices::kIconExclamation);
    std::string path;
    // Answered within the call, before the warning raised earlier, which waits for the loop below.
    // Together they make the two answers expected: one file dialog and one message.
    EXPECT_FALSE(plugIn->GetUi().ChooseFile(true, "Save", "*.fxb", "bank.fxb", path));
    RunEventLoop(300);
    EXPECT_EQ(ModalDialogsAnswered(), before + 2);
    env.close();
    EXPECT_NE(&plugIn->GetUi(), nullptr);
}

namespace
{
// Two instances with their editors open, as two plug-ins in one host; dialogs and the clipboard are the
// toolkit's own.
// The file dialogs answered with one path, or cancelled while it is empty; messages are only counted.
class PathSink : public CGuiDialogSink
{
public:
    explicit PathSink(const std::string& path) : m_path(path) {}
    void ShowMessage(const std::string&, const std::string&, int) override { ++messages; }
    bool ChooseFile(bool, const std::string&, const std::string&, const std::string&, const std::string&,
                    std::string& path) override
    {
        ++fileDialogs;
        path = m_path;
        return !m_path.empty();
    }
    int messages = 0;
    int fileDialogs = 0;

private:
    // A reference, so a test can change the answer, or empty it to cancel, after the sink has been
    // handed over. The string must live for as long as dialogs may be requested.
    const std::string& m_path;
};

class CGuiUiServicesTwoInstances : public ::testing::Test
{
protected:
    CGuiUiServicesTwoInstances()
    {
        for (int i = 0; i < 2; ++i)
        {
            m_plugIns[i] = testsupport::MakePlugIn(false);
            m_envs[i] = std::make_unique<CPlugInGuiEnv>(m_plugIns[i].get(), true);
            m_envs[i]->open(new CGuiPluginMainFrame(m_envs[i].get(), nullptr, "host"));
        }
    }
    ~CGuiUiServicesTwoInstances() override
    {
        for (auto& env : m_envs)
            env->close();
    }

    CParameter* Detune(int instance)
    {
        return m_plugIns[instance]->GetGlobalParams()->FindParameter(CGlobalParamMgr::kDetuneId);
    }

    // Declared before the environments, which hold raw pointers to the plug-ins, so the
    // environments are destroyed first.
    std::unique_ptr<CPlugIn> m_plugIns[2];
    std::unique_ptr<CPlugInGuiEnv> m_envs[2];
};
} // namespace

TEST_F(CGuiUiServicesTwoInstances, AProgramCopiedInOneInstanceIsPastedIntoAnotherThroughTheClipboard)
{
    Detune(0)->SetValue(0.77f);
    Detune(1)->SetValue(0.1f);
    m_plugIns[0]->CopyProgramChunkToClipboard(true);
    m_plugIns[1]->PasteProgramChunkFromClipboard(true);
    EXPECT_FLOAT_EQ(Detune(1)->GetValue(), 0.77f);

    // Something else on the clipboard: the paste changes nothing and says why at the next tick.
    {
        // The locker opens the clipboard and closes it at the end of the block; the braces end it
        // before the paste below needs the clipboard. SetData takes ownership of the new object.
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        wxTheClipboard->SetData(new wxTextDataObject("not a program"));
    }
    // A value other than the 0.77 pasted before, so a second paste of the old program would show.
    Detune(1)->SetValue(0.2f);
    m_plugIns[1]->PasteProgramChunkFromClipboard(true);
    EXPECT_FLOAT_EQ(Detune(1)->GetValue(), 0.2f);
    // No event loop has run, so the message is still queued. A count of one also shows that the
    // successful paste raised none.
    EXPECT_EQ(m_envs[1]->GetUiServices()->GetQueuedMessageCount(), 1);
}

TEST_F(CGuiUiServicesTwoInstances, AFileWrittenThroughTheSaveDialogIsReadBackThroughTheOpenDialog)
{
    std::string answer = std::string(std::getenv("XDG_DATA_HOME")) + "/dialog-answer.vmd";
    // Removes what an earlier run may have left, so the bytes read back must come from this Save.
    std::remove(answer.c_str());
    PathSink* sinks[2];
    for (int i = 0; i < 2; ++i)
    {
        auto sink = std::make_unique<PathSink>(answer);
        // Ownership moves to the services on the next line; the raw pointer is kept only to read
        // the counters.
        sinks[i] = sink.get();
        m_envs[i]->GetUiServices()->SetDialogSink(std::move(sink));
    }
    CFileMgr* files = m_plugIns[0]->GetEffectSlot(0)->GetFileMgr();
    // Includes a zero and a value above 127, which would expose handling of the data as text or as
    // signed characters.
    const std::vector<std::uint8_t> written = {1, 2, 3, 250, 0, 7};
    ASSERT_TRUE(files->Save(written.data(), written.size(), "Write data file", "vmd"));
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(m_plugIns[1]->GetEffectSlot(0)->GetFileMgr()->Load(read, "Read data file", "vmd"));
    EXPECT_EQ(read, written);
    // One dialog for the save in the first instance and one for the load in the second.
    EXPECT_EQ(sinks[0]->fileDialogs + sinks[1]->fileDialogs, 2);

    answer.clear(); // cancelled: nothing read, nothing changed
    std::vector<std::uint8_t> untouched = {9};
    EXPECT_FALSE(files->Load(untouched, "Read data file", "vmd"));
    EXPECT_EQ(untouched, std::vector<std::uint8_t>{9});
    EXPECT_EQ(sinks[0]->messages, 0);
}
