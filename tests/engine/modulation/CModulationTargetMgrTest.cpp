/*
 * Checks how a module's list of modulation targets and the per-voice channels built from it stay
 * in step. Parameters are added to the manager, a channel then makes its records from the targets
 * known at that moment, and SetTargetActive marks the parameter and walks the registered channels
 * to switch their records. The order of adding targets and building channels therefore decides
 * which records exist. Channels and manager may be destroyed in either order.
 */
#include "engine/modulation/CModulationTargetMgr.h"

#include "engine/core/params/CParamOptionList.h"
#include "engine/modulation/CModulationTarget.h"

#include "ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class CModulationTargetMgrTest : public ::testing::Test
{
protected:
    CParameter* Add(int id, const char* name)
    {
        // The container owns the parameter and the manager only refers to it; m_mgr is declared
        // after m_module and so goes first.
        auto* pParameter = new CParameter(&m_module, PAR_STORE_PROGRAM, 0, id, name, 0.0f);
        m_mgr.AddTarget(pParameter);
        return pParameter;
    }

    CParamContainer m_module{nullptr, -1, "Module", g_layoutAllParameters};
    CModulationTargetMgr m_mgr{nullptr};
};
} // namespace

TEST_F(CModulationTargetMgrTest, TargetListOffersNoneThenTheTargetsByAscendingId)
{
    // Added as 17, 1, 4, so a list that merely kept the order of adding would fail.
    Add(17, "Glide");
    Add(1, "Rate");
    Add(4, "PWM");
    const CParamOptionList& list = *m_mgr.GetTargetList();
    std::vector<std::pair<int, std::string>> entries;
    for (int i = 0; i < list.GetCount(CParamOptionList::kOrdinaryOnly); ++i)
    {
        const CValueListEntry* pEntry = list.GetEntry(i, CParamOptionList::kOrdinaryOnly);
        entries.emplace_back(pEntry->m_valueId, pEntry->m_name);
    }
    EXPECT_EQ(entries, (std::vector<std::pair<int, std::string>>{
                           {-1, " --- "}, {1, "Rate"}, {4, "PWM"}, {17, "Glide"}}));
    EXPECT_EQ(m_mgr.FindTarget(4)->GetName(), "PWM");
    EXPECT_EQ(m_mgr.FindTarget(5), nullptr);
}

// Unit changes reach registered channels only; a channel built before a target existed has no record for
// it and is skipped, not the end of the walk.
TEST_F(CModulationTargetMgrTest, SetTargetActiveReachesRegisteredChannelsAndSkipsMissingRecords)
{
    CParameter* pRate = Add(1, "Rate");
    // The building order matters: display and early come before PWM and have a record for id 1
    // only, while late1 and late2 have records for 1 and 4.
    CModulationTargetMgrChannel display(&m_mgr, -1, CModulationTargetMgr::kNotRegistered);
    CModulationTargetMgrChannel early(&m_mgr, 0, CModulationTargetMgr::kKindVoice);
    CParameter* pPwm = Add(4, "PWM");
    CModulationTargetMgrChannel late1(&m_mgr, 1, CModulationTargetMgr::kKindVoice);
    CModulationTargetMgrChannel late2(&m_mgr, 2, CModulationTargetMgr::kKindVoice);
    ASSERT_EQ(early.FindTarget(4), nullptr);

    m_mgr.SetTargetActive(4, true);
    EXPECT_TRUE(pPwm->IsModulated());
    EXPECT_FALSE(pRate->IsModulated());
    EXPECT_TRUE(late1.FindTarget(4)->IsActive());
    EXPECT_TRUE(late2.FindTarget(4)->IsActive());
    EXPECT_EQ(display.FindTarget(4), nullptr);

    // Rate existed before the four channels, so display does have this record, and it stays
    // inactive only because the channel is not registered. The three visits below are early, late1
    // and late2.
    m_mgr.SetTargetActive(1, true);
    EXPECT_FALSE(display.FindTarget(1)->IsActive()) << "a display channel never hears the units";
    int visited = 0;
    m_mgr.ForEachChannelTarget(1,
                               [&](CModulationTarget& record)
                               {
                                   EXPECT_TRUE(record.IsActive());
                                   ++visited;
                               });
    EXPECT_EQ(visited, 3);

    // A target id the module lacks (a stored unit naming it) touches nothing.
    m_mgr.SetTargetActive(99, true);
    EXPECT_EQ(m_mgr.GetChannelCount(), 3);
}

TEST_F(CModulationTargetMgrTest, ChannelsLeaveTheWalkWhenTheyGo)
{
    Add(1, "Rate");
    CModulationTargetMgrChannel kept(&m_mgr, 0, CModulationTargetMgr::kKindVoice);
    {
        CModulationTargetMgrChannel gone(&m_mgr, 1, CModulationTargetMgr::kKindVoice);
        EXPECT_EQ(m_mgr.GetChannelCount(), 2);
    }
    EXPECT_EQ(m_mgr.GetChannelCount(), 1);
    // If the destroyed channel were still listed, this walk would touch a dead object.
    m_mgr.SetTargetActive(1, true);
    EXPECT_TRUE(kept.FindTarget(1)->IsActive());
    EXPECT_EQ(kept.FindTarget(1)->GetVoice(), 0);
}

TEST(CModulationTargetMgr, AChannelOutlivingItsModuleKeepsItsRecordsAndForgetsTheModule)
{
    CParamContainer module{nullptr, -1, "Module", g_layoutAllParameters};
    auto* pRate = new CParameter(&module, PAR_STORE_PROGRAM, 0, 1, "Rate", 0.0f);
    auto pMgr = std::make_unique<CModulationTargetMgr>(nullptr);
    pMgr->AddTarget(pRate);
    CModulationTargetMgrChannel channel(pMgr.get(), 0, CModulationTargetMgr::kKindVoice);
    ASSERT_EQ(channel.GetOwner(), pMgr.get());
    // The channel is still alive here, so the manager has to clear the channel's owner pointer as
    // it goes. The parameter belongs to the container and survives, which keeps the record's
    // parameter valid.
    pMgr.reset();
    EXPECT_EQ(channel.GetOwner(), nullptr) << "no pointer to the deleted module";
    EXPECT_NE(channel.FindTarget(1), nullptr);
}
