// Buddies: link buttons make one oscillator's parameters follow another's; changing the follower breaks the
// link; the all button; cycles stop at the depth limit; a fifth buddy is refused.

#include "engine/core/params/CBuddyConnector.h"
#include "engine/core/params/CParameter.h"
#include "tests/support/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
// Pairs the parameters of two containers by id and checks how values and link states move between
// them. A button set to 1 connects its pair, changes then flow from oscillator 1 to oscillator 2,
// and a change made to the follower itself switches the button off again. The tests lean on
// differences in the set-up: ids 0 and 4 have a button, 7 is paired without one, and 9 exists only
// in oscillator 1. The last row, -1, is the all button.
const CLayoutRow kButtons[] = {
    {0, 10, 42, 0, 0.0f}, {4, 10, 85, 0, 0.0f}, {-1, 10, 20, 0, 0.0f}, LAYOUT_END_LISTED};

class BuddyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = MakeInstance();
        osc1 = new TestContainer(env.get(), 41, g_layoutAllParameters, "OSC 1");
        osc2 = new TestContainer(env.get(), 42, g_layoutAllParameters, "OSC 2");
        // The parameters must exist before the links manager is built, as it pairs the ids it
        // finds in both containers.
        for (int id : {0, 4, 7})
        {
            new CParameter(osc1, PAR_STORE_PROGRAM, 0, id, "p", 0.0f);
            new CParameter(osc2, PAR_STORE_PROGRAM, 0, id, "p", 0.0f);
        }
        new CParameter(osc1, PAR_STORE_PROGRAM, 0, 9, "only in 1", 0.0f);
        links = new CBuddyConnectorMgr(env.get(), 71, kButtons, osc1, osc2, false, 6, 11);
    }

    std::unique_ptr<testsupport::CTestEnv> env;
    TestContainer* osc1 = nullptr;
    TestContainer* osc2 = nullptr;
    CBuddyConnectorMgr* links = nullptr; // all three deleted by the container manager, after the oscillators
};
} // namespace

TEST_F(BuddyTest, ALinkFollowsAndBreaksWhenTheFollowerIsChanged)
{
    ASSERT_NE(links->GetConnector(4), nullptr);
    EXPECT_EQ(links->GetConnector(9), nullptr); // no partner in oscillator 2
    EXPECT_FALSE(links->GetConnector(4)->IsConnected());

    // Set before linking, so that the follower can only get 0.3 from the act of connecting, not
    // from a later change.
    osc1->SetParameterValue(4, 0.3f);
    links->GetButton(4)->SetValue(1.0f);
    EXPECT_EQ(osc2->FindParameter(4)->GetValue(), 0.3f); // at once
    osc1->SetParameterValue(4, 0.6f);
    EXPECT_EQ(osc2->FindParameter(4)->GetValue(), 0.6f);
    EXPECT_EQ(osc2->FindParameter(0)->GetValue(), 0.0f); // unlinked pairs stay apart

    // The break works one way: the follower keeps its 0.9, the leader stays at 0.6, and the
    // leader's next change to 0.1 no longer arrives.
    osc2->SetParameterValue(4, 0.9f);
    EXPECT_EQ(links->GetButton(4)->GetValue(), 0.0f);
    EXPECT_FALSE(links->GetConnector(4)->IsConnected());
    EXPECT_EQ(osc1->FindParameter(4)->GetValue(), 0.6f);
    osc1->SetParameterValue(4, 0.1f);
    EXPECT_EQ(osc2->FindParameter(4)->GetValue(), 0.9f);

    // Left linked: teardown deletes the oscillators before the links manager.
    links->GetButton(0)->SetValue(1.0f);
    EXPECT_TRUE(links->GetConnector(0)->IsConnected());
}

TEST_F(BuddyTest, TheAllButtonFollowsTheButtonsAndDrivesEveryConnector)
{
    CParameter* all = links->GetAllButton();
    ASSERT_NE(all, nullptr);
    links->GetButton(0)->SetValue(1.0f);
    EXPECT_EQ(all->GetValue(), 0.0f);
    // Two buttons on are enough for the all button to go on; connector 7 has none and so does not
    // count.
    links->GetButton(4)->SetValue(1.0f);
    EXPECT_EQ(all->GetValue(), 1.0f);
    links->GetButton(0)->SetValue(0.0f);
    EXPECT_EQ(all->GetValue(), 0.0f);

    osc1->SetParameterValue(7, 0.5f); // id 7 has a connector but no button
    // Connector 7 can be reached only through the all button, and connecting it copies the 0.5 at
    // once.
    all->SetValue(1.0f);
    EXPECT_EQ(links->GetButton(0)->GetValue(), 1.0f);
    EXPECT_EQ(links->GetButton(4)->GetValue(), 1.0f);
    EXPECT_TRUE(links->GetConnector(7)->IsConnected());
    EXPECT_EQ(osc2->FindParameter(7)->GetValue(), 0.5f);
    all->SetValue(0.0f);
    for (int id : {0, 4, 7})
        EXPECT_FALSE(links->GetConnector(id)->IsConnected()) << id;
}

TEST_F(BuddyTest, OldProgramsLoadWithLinksOff)
{
    CParameter* button = links->GetButton(4);
    // The same stored 1 is dropped at 100 and kept at 101, so the limit lies between these two.
    EXPECT_EQ(links->ConvertProgramValue(1.0f, button, 100), 0.0f);
    EXPECT_EQ(links->ConvertProgramValue(1.0f, button, 101), 1.0f);
    EXPECT_EQ(button->GetStorageClass(), PAR_STORE_PROGRAM);
    EXPECT_GE(button->GetStorageIndex(), 0);
}

TEST_F(BuddyTest, CyclesStopAtTheDepthLimit)
{
    auto* ring = new TestContainer(env.get(), 90, g_layoutAllParameters, "Ring");
    CParameter* p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = new CParameter(ring, PAR_STORE_PROGRAM, 0, i, "p", 0.0f);
    // The three connectors close a ring, so a change to the first parameter comes back to it by
    // way of the other two. The update has to end at the limit with a log entry, and all three
    // still hold 0.5.
    CBuddyConnector ab(p[0], p[1]), bc(p[1], p[2]), ca(p[2], p[0]);
    for (CBuddyConnector* connector : {&ab, &bc, &ca})
        connector->Connect(true);
    p[0]->SetValue(0.5f);
    for (CParameter* parameter : p)
        EXPECT_EQ(parameter->GetValue(), 0.5f);
    EXPECT_NE(CurrentLog(*env).find(
                  "<Ring ID(0-0-90)>: CBuddyConnector::ValueUpdate() ERROR: cycleCount exceeded limit!\n"),
              std::string::npos);
    // The connectors are locals and go before the parameters, which live until the instance is
    // torn down, so none may stay linked.
    for (CBuddyConnector* connector : {&ab, &bc, &ca})
        connector->Disconnect();
}

TEST_F(BuddyTest, AFifthBuddyIsRefused)
{
    // Id 9 has no partner, so the manager has given it no connector and its buddy count starts at
    // zero.
    CParameter* hub = osc1->FindParameter(9);
    std::vector<std::unique_ptr<CBuddyConnector>> connectors;
    for (int i = 0; i < 5; ++i)
    {
        // All five join the same two parameters, so repeated pairs take up places as well.
        connectors.push_back(std::make_unique<CBuddyConnector>(hub, osc2->FindParameter(0)));
        connectors.back()->Connect(false);
    }
    EXPECT_EQ(hub->GetBuddyCount(), PAR_BUDDY_MAX);
    EXPECT_NE(
        CurrentLog(*env).find("CParameter::BuddyConnectorAdd() too many buddies, PAR_BUDDY_MAX exceeded!\n"),
        std::string::npos);
}

TEST_F(BuddyTest, AddedPairsBreakToTheAllButton)
{
    // Added pairs may join different ids. Their own ids are generated downwards, so the second is
    // one below the first.
    const int id = links->AddConnector(osc1->FindParameter(9), osc2->FindParameter(7));
    EXPECT_EQ(id, CBuddyConnectorMgr::kFirstGeneratedId);
    EXPECT_EQ(links->AddConnector(osc1->FindParameter(0), osc2->FindParameter(4)), id - 1);
    // Switches on the added pairs too, which have no button, so the 0.25 set next travels from id
    // 9 to id 7.
    links->GetAllButton()->SetValue(1.0f);
    osc1->SetParameterValue(9, 0.25f);
    EXPECT_EQ(osc2->FindParameter(7)->GetValue(), 0.25f);
    osc2->SetParameterValue(7, 0.75f); // no button of its own: the all button goes off, and all links with it
    EXPECT_EQ(links->GetAllButton()->GetValue(), 0.0f);
    EXPECT_FALSE(links->GetConnector(4)->IsConnected());
}
