// What the plug-in object builds: its construction steps, the program parameters and the routing tables, and
// what its start clears away.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CPlugInRouting.h"
#include "engine/instance/CProgramParameter.h"
#include "engine/modulation/CModulationSource.h"
#include "engine/modulation/CModulationUnit.h"
#include "platform/os/UserDataDirectory.h"
#include "platform/vst/AEffEditor.h"
#include "support/EngineTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

TEST(CPlugInConstruction, ProgramParametersDriveTheVirtualControllers)
{
    auto plugIn = testsupport::MakePlugIn();
    for (int i = 0; i < CPlugIn::kProgramParameterCount; ++i)
    {
        ASSERT_NE(plugIn->GetProgramParameter(i), nullptr);
        EXPECT_EQ(plugIn->GetProgramParameter(i)->GetId(), 161 + i);
        EXPECT_EQ(plugIn->GetProgramParameter(i)->GetController(), 128 + i);
    }
    EXPECT_EQ(plugIn->GetProgramParameter(4), nullptr);
    // The program parameters' values are the host's first four parameters; the LFOs' Rate, PWM, Step Rate
    // and Glide follow, LFO by LFO, then the oscillators' nine each, the filters' six each and the eleven of
    // each slot (its phaser LFO's four, its chorus LFO's Rate, its filter effect's six): the 92 announced.
    const CParamContainerMgr& mgr = *plugIn->GetParamContainerMgr();
    ASSERT_EQ(mgr.GetAutomatableCount(), 4 + 4 * 4 + 3 * 9 + 2 * 6 + 3 * 11);
    for (int i = 0; i < CPlugIn::kProgramParameterCount; ++i)
        EXPECT_EQ(mgr.GetAutomatableParameter(i)->GetContainer()->GetId(), 161 + i);
    const char* lfoParameters[] = {"Rate", "PWM", "Step Rate", "Glide"};
    for (int i = 0; i < 16; ++i)
    {
        const CParameter* pParameter = mgr.GetAutomatableParameter(4 + i);
        EXPECT_EQ(pParameter->GetContainer()->GetId(), 11 + i / 4) << i;
        EXPECT_EQ(pParameter->GetName(), lfoParameters[i % 4]) << i;
    }
}

TEST(CPlugInConstruction, LogsItsStepsInOrder)
{
    int number = -1;
    {
        auto plugIn = testsupport::MakePlugIn(true);
        number = plugIn->GetInstanceNumber();
    }
    const std::string log = enginetest::ReadText(enginetest::LogPath(number));
    const char* steps[] = {"CAEEnv::CAEEnv() ok\n",    "CPlugIn::CPlugIn() 1\n",  "CPlugIn::CPlugIn() 2\n",
                           "CPlugIn::CPlugIn() 3\n",   "CPlugIn::CPlugIn() 4\n",  "CPlugIn::CPlugIn() 4.3\n",
                           "CPlugIn::CPlugIn() 4.4\n", "CPlugIn::CPlugIn() 5\n",  "CPlugIn::CPlugIn() 5.1\n",
                           "CPlugIn::CPlugIn() 6\n",   "CPlugIn::CPlugIn() 7\n",  "CPlugIn::CPlugIn() 8\n",
                           "CPlugIn::CPlugIn() 9\n",   "CPlugIn::CPlugIn() 10\n", "CPlugIn::CPlugIn() 11\n",
                           "CPlugIn::CPlugIn() 12\n",  "CPlugIn::CPlugIn() 13\n", "CPlugIn::CPlugIn() 14\n",
                           "CPlugIn::CPlugIn() ok\n",  "CPlugIn::~CPlugIn() 1\n", "CPlugIn::~CPlugIn() ok\n",
                           "CAEEnv::~CAEEnv()\n"};
    size_t position = 0;
    for (const char* step : steps)
    {
        const size_t found = log.find(step, position);
        ASSERT_NE(found, std::string::npos) << step << log;
        position = found + 1;
    }
}

TEST(CPlugInConstruction, RoutingTablesSendForwardsWithTheirGains)
{
    struct Entry
    {
        int id;
        float gain;
    };
    struct Case
    {
        ERoutingTable table;
        std::vector<Entry> entries;
        std::vector<std::string> choices;
    };
    const float voice = 0.33f;
    const Case cases[] = {
        {ERoutingTable::Oscillators,
         {{0, 1.0f}, {8, 1.0f}, {2, voice}, {3, voice}, {7, voice}, {4, voice}},
         {"Filter 1", "Filter 2", "SEPARATOR", "Effect 1", "Effect 2", "Effect 3", "SEPARATOR", "Output"}},
        {ERoutingTable::Filter1,
         {{8, 1.0f}, {1, voice}, {2, voice}, {4, voice}, {3, voice}},
         {"Filter 2", "SEPARATOR", "Effect 1", "Effect 2", "Effect 3", "SEPARATOR", "Output"}},
        {ERoutingTable::Filter2,
         {{1, voice}, {2, voice}, {4, voice}, {3, voice}},
         {"Effect 1", "Effect 2", "Effect 3", "SEPARATOR", "Output"}},
        {ERoutingTable::Effect1,
         {{0, 1.0f}, {2, 1.0f}, {1, 1.0f}},
         {"Effect 2", "Effect 3", "SEPARATOR", "Output"}},
        {ERoutingTable::Effect2, {{1, 1.0f}, {0, 1.0f}}, {"Effect 3", "SEPARATOR", "Output"}},
        {ERoutingTable::Effect3, {{0, 1.0f}}, {"Output"}},
    };
    auto plugIn = testsupport::MakePlugIn();
    for (const Case& c : cases)
    {
        const COutputTargetList& table = plugIn->GetRoutingTable(static_cast<int>(c.table));
        ASSERT_EQ(table.GetCount(), static_cast<int>(c.entries.size())) << static_cast<int>(c.table);
        for (int i = 0; i < table.GetCount(); ++i)
        {
            EXPECT_EQ(table.GetId(i), c.entries[i].id) << static_cast<int>(c.table) << " entry " << i;
            EXPECT_EQ(table.GetGain(i), c.entries[i].gain) << static_cast<int>(c.table) << " entry " << i;
            EXPECT_EQ(table.GetInput(i), 0);
        }
        // The last entry of every table is the output bus, the one stage that exists already.
        EXPECT_NE(table.GetTarget(table.GetCount() - 1), nullptr);

        // The output choices offer exactly the table's ids, in menu order.
        std::vector<std::string> names;
        std::vector<int> ids;
        for (const CValueTableRow* row = GetOutputChoices(c.table);
             row->value != -1 || row->name[0] != '\xB0'; ++row)
        {
            names.push_back(row->name);
            if (std::string(row->name) != "SEPARATOR")
                ids.push_back(row->value);
        }
        EXPECT_EQ(names, c.choices) << static_cast<int>(c.table);
        std::vector<int> tableIds;
        for (const Entry& entry : c.entries)
            tableIds.push_back(entry.id);
        std::sort(ids.begin(), ids.end());
        std::sort(tableIds.begin(), tableIds.end());
        EXPECT_EQ(ids, tableIds) << static_cast<int>(c.table);
    }
}

TEST(CPlugInConstruction, ModulationSourcesAndUnitsAreWiredToTheVoices)
{
    auto plugIn = testsupport::MakePlugIn();
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_NE(plugIn->GetModulationUnit(i), nullptr);
        EXPECT_EQ(plugIn->GetModulationUnit(i)->GetId(), 31 + i);
    }
    // The sources that exist today are in the choice list under their stored ids, with their objects.
    const CModulationSourceList& choices = plugIn->GetSourceChoices();
    for (int id : {101, 102, 103, 104, 105, 201, 202, 203, 204, 205, 301, 302, 303, 304})
    {
        const CModulationSourceEntry* entry = choices.FindById(id);
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_NE(entry->m_pSource, nullptr) << id;
    }

    // A host note reaches the keyboard source of the voice that plays it (the first note takes voice 1).
    vst::VstMidiEvent note{};
    note.type = vst::kVstMidiType;
    note.byteSize = sizeof(note);
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 72;
    note.midiData[2] = 127;
    struct
    {
        vst::int32 numEvents;
        vst::intptr reserved;
        vst::VstEvent* events[1];
    } batch{1, 0, {reinterpret_cast<vst::VstEvent*>(&note)}};
    plugIn->processEvents(reinterpret_cast<vst::VstEvents*>(&batch));
    float left[256], right[256];
    float* outputs[2] = {left, right};
    plugIn->processReplacing(nullptr, outputs, 256);
    const CModulationSource* velocity = choices.FindById(102)->m_pSource;
    EXPECT_GT(*velocity->GetOutput(1), 0.0f);
    EXPECT_EQ(*velocity->GetOutput(0), 0.0f);
}

namespace
{
// What was still there when each piece of the instance went.
struct Teardown
{
    bool moduleGone = false;
    bool moduleGoneBeforeEditor = false;
    bool sourcesAliveWithTheModule = false;
};

class TeardownModule : public enginetest::TestContainer
{
public:
    TeardownModule(CPlugIn* pPlugIn, Teardown& record, std::weak_ptr<int> source)
        : TestContainer(pPlugIn, 300), m_record(record), m_source(std::move(source))
    {
    }
    ~TeardownModule() override
    {
        m_record.moduleGone = true;
        m_record.sourcesAliveWithTheModule = !m_source.expired();
    }

private:
    Teardown& m_record;
    std::weak_ptr<int> m_source;
};

class TeardownEditor : public AEffEditor
{
public:
    TeardownEditor(AudioEffect* pEffect, Teardown& record) : AEffEditor(pEffect), m_record(record) {}
    ~TeardownEditor() override { m_record.moduleGoneBeforeEditor = m_record.moduleGone; }

private:
    Teardown& m_record;
};
} // namespace

// The editor goes before the modules its controls refer to; objects the modules point at (the keyboard and
// random sources) go after them.
TEST(CPlugInConstruction, TeardownFreesInDependencyOrder)
{
    Teardown record;
    {
        auto plugIn = testsupport::MakePlugIn();
        auto source = std::make_shared<int>(7);
        new TeardownModule(plugIn.get(), record, source);
        plugIn->KeepUntilModulesAreGone(std::move(source));
        plugIn->SetEditor(new TeardownEditor(plugIn.get(), record));
    }
    EXPECT_TRUE(record.moduleGone);
    EXPECT_FALSE(record.moduleGoneBeforeEditor);
    EXPECT_TRUE(record.sourcesAliveWithTheModule);
}

// The settings of the last session are read at the start, after what a writer killed there left behind
// (its temporary file, stale once no one holds it) is gone.
TEST(CPlugInConstruction, AStartRemovesTheTemporaryFileAKilledWriterLeft)
{
    const std::string stale = GetUserDataDirectory() + "/VirmolGlobalSettings.vmd.31337_2.tmp";
    {
        std::ofstream out(stale);
        out << "half of the settings";
    }
    const wxDateTime then = wxDateTime::Now() - wxTimeSpan::Minutes(5);
    ASSERT_TRUE(wxFileName(stale).SetTimes(&then, &then, nullptr));
    int number = -1;
    {
        auto plugIn = testsupport::MakePlugIn(true);
        number = plugIn->GetInstanceNumber();
    }
    EXPECT_FALSE(wxFileExists(stale));
    EXPECT_NE(enginetest::ReadText(enginetest::LogPath(number))
                  .find("CAEEnv::FinishConstruction() 1 stale temporary files removed\n"),
              std::string::npos);
}
