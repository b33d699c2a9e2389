/*
 * Pins the names, ids, order and targets of the modulation choice lists, so that a change which
 * would make stored programs pick another source fails here. The list tests fill plain arrays with
 * stand-alone objects, let the builders turn them into lists and compare the entries one by one,
 * pointers included. They need no plug-in, as only the objects' addresses matter. The last test
 * makes a real plug-in and shows that a program parameter's output follows its value without any
 * update call.
 */
#include "engine/modulation/vmModulationChoices.h"

#include "engine/core/params/CParameter.h"
#include "engine/instance/CProgramParameter.h"
#include "engine/modulation/CModulationSource.h"
#include "engine/modulation/CModulationSourceStateMgr.h"
#include "support/TestEnv.h"

#include "ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Programs store these ids as the values of the choosing parameters: they never change.
TEST(vmModulationChoices, StoredSourceIdsArePinned)
{
    // Four groups of five and two of four make 28. Every slot gets its own object, so two swapped
    // sources show up in the pointer comparison. The vector must not grow afterwards, since the
    // slots hold addresses of its elements.
    std::vector<modtest::ValueSource> objects(28);
    vmModulationSources sources;
    int next = 0;
    // The arrays decay to pointers in the braced list, so the inner loop writes into sources
    // itself and not into copies.
    for (auto* group : {sources.adsr, sources.envelope, sources.keyboard, sources.random})
        for (int i = 0; i < 5; ++i)
            group[i] = &objects[static_cast<std::size_t>(next++)];
    for (int i = 0; i < 4; ++i)
    {
        sources.lfo[i] = &objects[static_cast<std::size_t>(next++)];
        sources.programParameter[i] = &objects[static_cast<std::size_t>(next++)];
    }
    CModulationSourceList list;
    BuildModulationSourceList(list, sources);

    struct Row
    {
        const char* name;
        int id;
        CModulationSource* source;
    };
    // The ids do not follow the list order: ADSR 1 to 3 have 6 to 8 while ADSR 4 and 5 have 4 and
    // 5, and LFO 4 has 9, apart from LFO 1 to 3. An id therefore cannot be worked out from a row's
    // position.
    const std::vector<Row> expected = {
        {" --- ", 0, nullptr},
        {"ADSR 1", 6, sources.adsr[0]},
        {"ADSR 2", 7, sources.adsr[1]},
        {"ADSR 3", 8, sources.adsr[2]},
        {"ADSR 4", 4, sources.adsr[3]},
        {"ADSR 5", 5, sources.adsr[4]},
        {"LFO 1", 1, sources.lfo[0]},
        {"LFO 2", 2, sources.lfo[1]},
        {"LFO 3", 3, sources.lfo[2]},
        {"LFO 4", 9, sources.lfo[3]},
        {"ENV 1", 401, sources.envelope[0]},
        {"ENV 2", 402, sources.envelope[1]},
        {"ENV 3", 403, sources.envelope[2]},
        {"ENV 4", 404, sources.envelope[3]},
        {"ENV 5", 405, sources.envelope[4]},
        {"Note", 101, sources.keyboard[0]},
        {"Velo", 102, sources.keyboard[1]},
        {"Pitch", 103, sources.keyboard[2]},
        {"Pitch Up", 104, sources.keyboard[3]},
        {"Pitch Dn", 105, sources.keyboard[4]},
        {"RND 1", 201, sources.random[0]},
        {"RND 2", 202, sources.random[1]},
        {"RND 3", 203, sources.random[2]},
        {"RND 4", 204, sources.random[3]},
        {"RND 5", 205, sources.random[4]},
        {"PAR 1", 301, sources.programParameter[0]},
        {"PAR 2", 302, sources.programParameter[1]},
        {"PAR 3", 303, sources.programParameter[2]},
        {"PAR 4", 304, sources.programParameter[3]},
    };
    // A wrong count must end the test here, because the loop indexes the expected rows by the
    // list's own count.
    ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const CModulationSourceEntry* pEntry = list.GetEntry(i);
        EXPECT_EQ(pEntry->m_name, expected[static_cast<std::size_t>(i)].name) << i;
        EXPECT_EQ(pEntry->m_id, expected[static_cast<std::size_t>(i)].id) << i;
        EXPECT_EQ(pEntry->m_pSource, expected[static_cast<std::size_t>(i)].source) << i;
    }

    // This list has no empty entry and counts its ids from 0, so ADSR 1 is 0 here but 6 in the
    // source list. An id from one list must not be looked up in the other.
    CModulationSourceList adsrList;
    BuildAdsrChoiceList(adsrList, sources);
    ASSERT_EQ(adsrList.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(adsrList.GetEntry(i)->m_name, "ADSR " + std::to_string(i + 1));
        EXPECT_EQ(adsrList.GetEntry(i)->m_id, i);
        EXPECT_EQ(adsrList.GetEntry(i)->m_pSource, sources.adsr[i]);
    }
}

TEST(vmModulationChoices, TargetModulesAndContainerIdsArePinned)
{
    // The managers have no owner; they serve only as four distinct addresses to find again in the
    // list.
    CModulationTargetMgr lfo1(nullptr), lfo2(nullptr), lfo3(nullptr), lfo4(nullptr);
    CModulationTargetMgr* const lfos[4] = {&lfo1, &lfo2, &lfo3, &lfo4};
    CModulationTargetList list;
    BuildModulationTargetList(list, lfos);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetEntry(0)->m_name, " --- ");
    EXPECT_EQ(list.GetEntry(0)->m_pTargetMgr, nullptr);
    // Entry 0 is the empty choice, so position, index and id agree from 1 on, while the array of
    // LFOs starts at 0: id 1 belongs to lfos[0].
    for (int i = 1; i <= 4; ++i)
    {
        EXPECT_EQ(list.GetEntry(i)->m_name, "LFO " + std::to_string(i));
        EXPECT_EQ(list.GetEntry(i)->m_index, i);
        EXPECT_EQ(list.FindById(i)->m_pTargetMgr, lfos[i - 1]);
    }
    EXPECT_EQ(vmModulationIds::kFirstUnitContainer, 31);
    // A random source's number also sets where it starts reading the noise, at number x 111 plus
    // an offset, so moving this base would change the drawn values too.
    EXPECT_EQ(vmModulationIds::kFirstRandomNumber, 141);
    EXPECT_EQ(vmModulationIds::kFirstProgramParameterContainer, 161);
}

// A program parameter is a modulation source that publishes its value and never goes out of use.
TEST(vmModulationChoices, ProgramParameterPublishesItsValue)
{
    auto env = testsupport::MakePlugIn();
    // Counted before the parameter is made, so the later comparison shows that making it
    // registered nothing.
    const int registered = env->GetModulationSourceStateMgr()->GetSourceCount();
    auto* par = new CProgramParameter(env.get(), vmModulationIds::kFirstProgramParameterContainer);
    CModulationSource* pSource = par->GetModulationSource();
    EXPECT_EQ(*pSource->GetOutput(0), 0.0f);
    par->FindParameter(CProgramParameter::kValueId)->SetValue(0.75f);
    // Voice 7 reads the same value as voice 0 would: the parameter has one value for all voices.
    EXPECT_EQ(*pSource->GetOutput(7), 0.75f);
    // The output is the address of the parameter's own value, so a change is visible to readers at
    // once, with no copy to refresh.
    EXPECT_EQ(pSource->GetMonoOutput(), par->GetValuePtr());
    // Program parameters never go out of use: they do not join the source-state manager.
    EXPECT_EQ(env->GetModulationSourceStateMgr()->GetSourceCount(), registered);
    EXPECT_TRUE(pSource->IsInUse());
}
