#pragma once
// Shared by the standalone program's tests: a scratch settings folder, a dialog sink that records boxes and
// answers the choice dialogs as scripted, work posted to the main thread kept in a queue the test drains, and
// the test driver registered under a name.

#include "platform/audio/CAsioDriverList.h"
#include "platform/midi/MidiInFunctions.h"
#include "standalone/app/CHostPluginMgr.h"
#include "standalone/audio/CHostAsioSystem.h"
#include "standalone/host/CHostConfiguration.h"
#include "standalone/host/CHostUi.h"
#include "standalone/midi/CHostMidiSystem.h"
#include "support/CFakeMidiInBackEnd.h"
#include "support/CTestAsioDriver.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace solotest
{
struct Box
{
    std::string text;
    std::string caption;
};

class CScriptedSink : public CHostDialogSink
{
public:
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        boxes.push_back({text, caption});
    }
    bool ChooseOne(const std::string& caption, const std::string& /*message*/,
                   const std::vector<std::string>& names, int preselected, int& choice) override
    {
        oneCaptions.push_back(caption);
        offered = names;
        lastPreselected = preselected;
        if (oneAnswer < 0)
            return false;
        choice = oneAnswer;
        return true;
    }
    bool ChooseMany(const std::string& caption, const std::string& /*message*/,
                    const std::vector<std::string>& names, std::vector<int>& selected) override
    {
        manyCaptions.push_back(caption);
        offered = names;
        preselectedMany = selected;
        if (whileChoosing)
            whileChoosing(); // what the dialog's event loop runs meanwhile
        if (!manyConfirms)
            return false;
        selected = manyAnswer;
        return true;
    }

    bool EditDriverPanel(const std::string& caption, DriverPanel& panel) override
    {
        panelCaptions.push_back(caption);
        shownPanel = panel;
        if (!panelConfirms)
            return false;
        for (DriverPanelLine& line : panel)
            if (panelAnswer.count(line.key) != 0)
                line.value = panelAnswer.at(line.key);
        return true;
    }

    std::vector<Box> boxes;
    std::vector<std::string> oneCaptions;
    std::vector<std::string> manyCaptions;
    std::vector<std::string> offered;
    int lastPreselected = -1;
    std::vector<int> preselectedMany;
    int oneAnswer = -1; // cancel
    bool manyConfirms = false;
    std::vector<int> manyAnswer;
    std::vector<std::string> panelCaptions;
    DriverPanel shownPanel;
    bool panelConfirms = false;
    DriverSettings panelAnswer; // the values set by key before confirming
    // What happens while the user looks at a multiple-choice dialog.
    std::function<void()> whileChoosing;
};

// Everything the host keeps process-wide, made fresh for each test and torn down in the program's order.
class SoloFixture : public ::testing::Test
{
protected:
    SoloFixture()
    {
        m_configHome = wxFileName::CreateTempFileName("virmol-solo-config");
        wxRemoveFile(m_configHome);
        wxFileName::Mkdir(m_configHome, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        setenv("XDG_CONFIG_HOME", m_configHome.utf8_str().data(), 1);
        hostui::SetDialogSink(&sink);
        hostui::SetPoster(
            [this](std::function<void()> work)
            {
                std::lock_guard<std::mutex> guard(m_postedLock);
                m_posted.push_back(std::move(work));
            });
        SetMidiInBackEndForTests(&midi);
        CHostPluginMgr::SetEditorsWanted(false);
    }
    ~SoloFixture() override
    {
        TearDownHost();
        SetMidiInBackEndForTests(nullptr);
        CAsioDriverList::ClearRowsForTests();
        hostui::SetPoster(nullptr);
        hostui::SetDialogSink(nullptr);
        wxFileName::Rmdir(m_configHome, wxPATH_RMDIR_RECURSIVE);
    }

    // As the program's exit does it.
    void TearDownHost()
    {
        if (CHostPluginMgr* plugins = CHostPluginMgr::ExistingInstance())
            plugins->SaveAllPluginStates();
        if (CHostMidiSystem* midiSystem = CHostMidiSystem::ExistingInstance())
            midiSystem->Stop();
        if (CHostAsioSystem* audio = CHostAsioSystem::ExistingInstance())
            audio->Stop(0);
        CHostPluginMgr::DeleteInstance();
        CHostMidiSystem::DeleteInstance();
        CHostAsioSystem::DeleteInstance();
        CHostConfiguration::DeleteInstance();
    }

    // The driver of that setup is offered under its name; Driver() is the one made last.
    void AddDriver(const TestDriverSetup& setup)
    {
        CAsioDriverList::AddRowForTests({setup.name, [this, setup]
                                         {
                                             auto driver = std::make_unique<CTestAsioDriver>(setup);
                                             m_pDriver = driver.get();
                                             return driver;
                                         }});
    }
    CTestAsioDriver* Driver() const { return m_pDriver; }

    void Configure(const char* key, const std::string& value)
    {
        CHostConfiguration::GetInstance()->WriteText(key, value);
    }
    std::string Setting(const char* key)
    {
        return CHostConfiguration::GetInstance()->ReadText(key, "<none>");
    }

    // Runs the work posted to the main thread; the number of items run.
    int RunPosted()
    {
        std::deque<std::function<void()>> posted;
        {
            std::lock_guard<std::mutex> guard(m_postedLock);
            posted.swap(m_posted);
        }
        for (auto& work : posted)
            work();
        return static_cast<int>(posted.size());
    }
    int PostedCount()
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        return static_cast<int>(m_posted.size());
    }

    CScriptedSink sink;
    CFakeMidiInBackEnd midi;

private:
    wxString m_configHome;
    CTestAsioDriver* m_pDriver = nullptr;
    std::mutex m_postedLock;
    std::deque<std::function<void()>> m_posted;
};
} // namespace solotest
