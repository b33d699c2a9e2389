#include "engine/modulation/CModulationSourceStateMgr.h"

#include "engine/core/events/CScheduler.h"

#include "ModulationMatrixFixture.h"

namespace
{
using modtest::FakeLfo;

class CModulationSourceStateMgrTest : public modtest::ModulationMatrix
{
protected:
    // Work the LFOs did in `ticks` scheduler ticks.
    std::vector<int> WorkOver(int ticks)
    {
        std::vector<int> before;
        for (const auto& lfo : lfos)
            before.push_back(lfo->work);
        CScheduler* pScheduler = env->GetScheduler();
        for (int i = 0; i < ticks; ++i)
            pScheduler->Advance(pScheduler->GetTickLength());
        std::vector<int> done;
        for (std::size_t i = 0; i < 4; ++i)
            done.push_back(lfos[i]->work - before[i]);
        return done;
    }
};
} // namespace

TEST_F(CModulationSourceStateMgrTest, EveryRegisteredSourceIsRegisteredOnceAndTheUnitsToo)
{
    EXPECT_EQ(env->GetModulationSourceStateMgr()->GetSourceCount(), 5) << "four LFOs and the ADSR";
    EXPECT_EQ(env->GetModulationSourceStateMgr()->GetUnitCount(), 6);
}

// A module nothing uses stops its per-tick work and shows its parameters disabled; it comes back as soon as
// an active unit selects it, and stops again when that unit lets go.
TEST_F(CModulationSourceStateMgrTest, UnusedSourceStopsItsWorkAndComesBackWhenSelected)
{
    for (int lfo = 1; lfo <= 4; ++lfo)
        EXPECT_FALSE(InUse(lfo)) << lfo;
    EXPECT_FALSE(adsr.IsInUse());
    EXPECT_FALSE(lfos[0]->FindParameter(FakeLfo::kRate)->IsEnabled());
    EXPECT_EQ(WorkOver(10), (std::vector<int>{0, 0, 0, 0}));

    Anchor(kLfo1);
    EXPECT_TRUE(InUse(1));
    EXPECT_TRUE(lfos[0]->FindParameter(FakeLfo::kRate)->IsEnabled());
    EXPECT_EQ(WorkOver(10), (std::vector<int>{10, 0, 0, 0}));

    Set(*fixedUnit, CModulationUnit::kAmountId, 0.0f);
    EXPECT_FALSE(InUse(1)) << "a unit with amount 0 holds nothing";
    EXPECT_EQ(WorkOver(10), (std::vector<int>{0, 0, 0, 0}));
}

// A unit aimed at an LFO counts only while that LFO is in use, through any length of chain.
TEST_F(CModulationSourceStateMgrTest, ChainsFollowTheirAnchor)
{
    Aim(*units[0], kLfo1, 2, FakeLfo::kRate);
    Aim(*units[1], kAdsr1, 1, FakeLfo::kPwm);
    EXPECT_FALSE(InUse(1));
    EXPECT_FALSE(InUse(2));
    EXPECT_FALSE(units[0]->IsActive()) << "LFO 2 is used by nothing";
    EXPECT_FALSE(adsr.IsInUse());

    Anchor(kLfo2);
    EXPECT_TRUE(InUse(2));
    EXPECT_TRUE(InUse(1));
    EXPECT_TRUE(adsr.IsInUse());
    EXPECT_TRUE(units[0]->IsActive());
    EXPECT_TRUE(units[1]->IsActive());

    Anchor(0);
    EXPECT_FALSE(InUse(2));
    EXPECT_FALSE(InUse(1));
    EXPECT_FALSE(adsr.IsInUse());
    EXPECT_FALSE(lfos[0]->Record(FakeLfo::kPwm)->IsActive());
}

// Two LFOs whose units target each other keep each other in use, whichever state they started from and in
// whichever order the units were set.
TEST_F(CModulationSourceStateMgrTest, TwoLfoCycleSettlesTheSameFromEitherStart)
{
    struct Case
    {
        bool startInUse;
        bool reverseOrder;
    };
    const Case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases)
    {
        for (const auto& unit : units)
            Set(*unit, CModulationUnit::kTargetModuleId, 0);
        // Start: both LFOs in use through the anchor's two sources, or both out of use.
        Set(*fixedUnit, CModulationUnit::kSource2Id, c.startInUse ? kLfo2 : 0);
        Anchor(c.startInUse ? kLfo1 : 0);
        ASSERT_EQ(InUse(1), c.startInUse);
        ASSERT_EQ(InUse(2), c.startInUse);

        CModulationUnit& oneToTwo = *units[c.reverseOrder ? 1 : 0];
        CModulationUnit& twoToOne = *units[c.reverseOrder ? 0 : 1];
        Aim(oneToTwo, kLfo1, 2, FakeLfo::kRate);
        Aim(twoToOne, kLfo2, 1, FakeLfo::kRate);
        Anchor(0);
        Set(*fixedUnit, CModulationUnit::kSource2Id, 0);

        EXPECT_TRUE(InUse(1)) << c.startInUse << c.reverseOrder;
        EXPECT_TRUE(InUse(2)) << c.startInUse << c.reverseOrder;
        EXPECT_TRUE(oneToTwo.IsActive());
        EXPECT_TRUE(twoToOne.IsActive());
        EXPECT_FALSE(InUse(3));
    }
}

// Only registered sources are ever switched off: keyboard and random values stay in use.
TEST_F(CModulationSourceStateMgrTest, UnregisteredSourcesAreNeverSwitchedOff)
{
    EXPECT_TRUE(note.IsInUse());
    Aim(*units[0], kNote, 1, FakeLfo::kRate, 0.0f);
    EXPECT_TRUE(note.IsInUse());
    EXPECT_TRUE(note.inUseChanges.empty());
}
