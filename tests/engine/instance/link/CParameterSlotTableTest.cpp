#include "engine/instance/link/CParameterSlotTable.h"

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

// Every stored parameter of the real instance has a slot both ways, and its container and parameter ids name
// it alone: the link names parameters by those ids, so two parameters sharing them would be mixed up.
TEST(CParameterSlotTableTest, EveryStoredParameterOfTheInstanceIsFoundByItsIds)
{
    const auto plugIn = testsupport::MakePlugIn();
    const CParamContainerMgr& mgr = *plugIn->GetParamContainerMgr();
    const CParameterSlotTable table(mgr);

    const int programCount = mgr.GetStorageCount(PAR_STORE_PROGRAM);
    ASSERT_EQ(table.GetSlotCount(), programCount + mgr.GetStorageCount(PAR_STORE_GLOBAL));
    std::set<std::pair<int, int>> ids;
    for (int slot = 0; slot < table.GetSlotCount(); ++slot)
    {
        const CParameter* parameter = table.ParameterAt(slot);
        ASSERT_NE(parameter, nullptr) << "slot " << slot;
        EXPECT_EQ(parameter->GetStorageClass(), slot < programCount ? PAR_STORE_PROGRAM : PAR_STORE_GLOBAL);
        EXPECT_EQ(table.SlotOf(*parameter), slot);
        const int containerId = parameter->GetContainer()->GetId();
        EXPECT_TRUE(ids.emplace(containerId, parameter->GetId()).second)
            << "ids " << containerId << "/" << parameter->GetId() << " name two slots";
        EXPECT_EQ(table.FindSlot(containerId, parameter->GetId()), slot);
    }
    EXPECT_EQ(table.ParameterAt(-1), nullptr);
    EXPECT_EQ(table.ParameterAt(table.GetSlotCount()), nullptr);
    EXPECT_EQ(table.FindSlot(60001, 0), -1);
}

// Two instances of one engine agree on the hash; a parameter more, or one whose kind or storage differs,
// changes it. A parameter registered after a table was made has no slot in it.
TEST(CParameterSlotTableTest, TheLayoutHashFollowsEveryStoredParameter)
{
    const auto first = testsupport::MakeEnv();
    const auto second = testsupport::MakeEnv();
    const std::uint32_t hash = CParameterSlotTable(*first->GetParamContainerMgr()).GetLayoutHash();
    EXPECT_EQ(CParameterSlotTable(*second->GetParamContainerMgr()).GetLayoutHash(), hash);

    struct Case
    {
        const char* what;
        int storageClass;
        bool isList;
    };
    const Case cases[] = {
        {"a program parameter", PAR_STORE_PROGRAM, false},
        {"a global setting", PAR_STORE_GLOBAL, false},
        {"a program parameter of another kind", PAR_STORE_PROGRAM, true},
    };
    std::set<std::uint32_t> hashes{hash};
    for (const Case& c : cases)
    {
        const auto env = testsupport::MakeEnv();
        CParamContainerMgr& mgr = *env->GetParamContainerMgr();
        const CParameterSlotTable before(mgr);
        auto* module = new CParamContainer(env.get(), 300, "Extra", g_layoutAllParameters);
        auto* extra = new CParameter(module, c.storageClass, 0, 1, "Extra", 0.0f);
        if (c.isList)
            extra->SetIntegerRange(0.0f, 3.0f);
        EXPECT_EQ(before.SlotOf(*extra), -1) << c.what;

        const CParameterSlotTable after(mgr);
        EXPECT_EQ(after.GetSlotCount(), before.GetSlotCount() + 1) << c.what;
        EXPECT_TRUE(hashes.insert(after.GetLayoutHash()).second) << c.what << " leaves the hash as it was";
        EXPECT_EQ(after.FindSlot(300, 1), after.SlotOf(*extra)) << c.what;
    }
}
