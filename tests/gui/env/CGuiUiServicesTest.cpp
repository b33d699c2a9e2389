// The engine's messages and dialogs with the editor: shown on the GUI thread by the editor's timer, never
// where they are raised (inside a host call, on another thread); file dialogs only on the GUI thread.

#include "gui/env/CGuiUiServices.h"
#include "engine/core/instance/CPlugIn.h"
#include "gui/env/CGuiDialogSink.h"
#include "gui/env/CPlugInGuiEnv.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "support/TestEnv.h"

#include "gui/GuiEventLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

int ModalDialogsAnswered(); // the test program's modal dialog hook

using guitest::RunEventLoop;

namespace
{
struct DialogRecord
{
    std::vector<std::string> messages;
    std::vector<std::thread::id> threads;
    int fileDialogs = 0;
};

class RecordingSink : public CGuiDialogSink
{
public:
    explicit RecordingSink(DialogRecord& record) : m_record(record) {}
    void ShowMessage(const std::string& text, const std::string& caption, int) override
    {
        m_record.messages.push_back(caption + ": " + text);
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
    CGuiUiServicesTest() : m_plugIn(testsupport::MakePlugIn(true)), m_env(m_plugIn.get(), true)
    {
        m_env.GetUiServices()->SetDialogSink(std::make_unique<RecordingSink>(m_record));
        m_env.open(new CGuiPluginMainFrame(&m_env, nullptr, "host"));
    }
    ~CGuiUiServicesTest() override { m_env.close(); }

    std::unique_ptr<CPlugIn> m_plugIn;
    CPlugInGuiEnv m_env;
    DialogRecord m_record;
};
} // namespace

TEST_F(CGuiUiServicesTest, MessagesRaisedAnywhereAreShownLaterByTheTimerOnTheGuiThreadInOrder)
{
    EXPECT_EQ(&m_plugIn->GetUi(), m_env.GetUiServices());
    m_plugIn->GetUi().ShowMessage("first", "Virmol", vmUiServices::kButtonOk); // as inside a host call
    std::thread other([this]
                      { m_plugIn->GetUi().ShowMessage("second", "Virmol Error", vmUiServices::kIconError); });
    other.join();
    EXPECT_TRUE(m_record.messages.empty()); // nothing shown where it was raised

    RunEventLoop(300);
    EXPECT_EQ(m_record.messages, (std::vector<std::string>{"Virmol: first", "Virmol Error: second"}));
    for (std::thread::id thread : m_record.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(CGuiUiServicesTest, AFloodOfMessagesIsCutAtTheQueuesLimit)
{
    for (int i = 0; i < 100; ++i)
        m_plugIn->GetUi().ShowMessage("again", "Virmol", vmUiServices::kButtonOk);
    EXPECT_EQ(m_env.GetUiServices()->GetQueuedMessageCount(),
              static_cast<int>(CGuiUiServices::kMaxQueuedMessages));
    RunEventLoop(300);
    EXPECT_EQ(m_record.messages.size(), CGuiUiServices::kMaxQueuedMessages);
}

TEST_F(CGuiUiServicesTest, FileDialogsOpenOnlyOnTheGuiThread)
{
    std::string path;
    bool chosenElsewhere = true;
    std::thread other([&]
                      { chosenElsewhere = m_plugIn->GetUi().ChooseFile(false, "Load", "*.fxp", "", path); });
    other.join();
    EXPECT_FALSE(chosenElsewhere);
    EXPECT_EQ(m_record.fileDialogs, 0);
    EXPECT_TRUE(m_plugIn->GetUi().ChooseFile(false, "Load", "*.fxp", "", path));
    EXPECT_EQ(path, "/tmp/chosen.fxp");
}

TEST(CGuiUiServicesToolkit, TheToolkitsDialogsAreAnsweredByTheTestsHookAndNeverHang)
{
    auto plugIn = testsupport::MakePlugIn(false);
    CPlugInGuiEnv env(plugIn.get(), true);
    env.open(new CGuiPluginMainFrame(&env, nullptr, "host"));
    const int before = ModalDialogsAnswered();
    plugIn->GetUi().ShowMessage("a warning", "Virmol", vmUiServices::kIconExclamation);
    std::string path;
    EXPECT_FALSE(plugIn->GetUi().ChooseFile(true, "Save", "*.fxb", "bank.fxb", path));
    RunEventLoop(300);
    EXPECT_EQ(ModalDialogsAnswered(), before + 2);
    env.close();
    EXPECT_NE(&plugIn->GetUi(), nullptr);
}
