#include "engine/modulation/CModulationUnit.h"

#include "engine/core/params/CParamOptionList.h"
#include "engine/modulation/CModulationTarget.h"

#include "ModulationMatrixFixture.h"
#include "support/AllocationCounter.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
using modtest::FakeLfo;
using modtest::FakeModule;

class CModulationUnitTest : public modtest::ModulationMatrix
{
protected:
    std::vector<std::pair<int, std::string>> TargetChoices(const CModulationUnit& unit) const
    {
        const CParamOptionList* pList =
            unit.FindParameter(CModulationUnit::kTargetParameterId)->GetValueList();
        std::vector<std::pair<int, std::string>> entries;
        for (int i = 0; i < pList->GetCount(CParamOptionList::kOrdinaryOnly); ++i)
        {
            const CValueListEntry* pEntry = pList->GetEntry(i, CParamOptionList::kOrdinaryOnly);
            entries.emplace_back(pEntry->m_valueId, pEntry->m_name);
        }
        return entries;
    }
};
} // namespace

// The amount only changes the activity when it crosses 0; other changes rewrite the records.
TEST_F(CModulationUnitTest, AmountCrossingZeroSwitchesTheUnit)
{
    Anchor(kLfo2);
    CModulationUnit& unit = *units[0];
    Aim(unit, kLfo1, 2, FakeLfo::kRate, 0.0f);
    struct Step
    {
        float amount;
        bool active;
        bool passRuns;
    };
    const Step steps[] = {{0.0f, false, false}, {0.3f, true, true},   {0.2f, true, false},
                          {0.0f, false, true},  {0.0f, false, false}, {0.6f, true, true}};
    for (const Step& step : steps)
    {
        const unsigned passes = env->GetModulationSourceStateMgr()->GetPassCount();
        Set(unit, CModulationUnit::kAmountId, step.amount);
        EXPECT_EQ(unit.IsActive(), step.active) << step.amount;
        EXPECT_EQ(InUse(1), step.active) << step.amount;
        EXPECT_EQ(env->GetModulationSourceStateMgr()->GetPassCount() != passes, step.passRuns) << step.amount;
        EXPECT_EQ(lfos[1]->Record(FakeLfo::kRate)->IsActive(), step.active);
        if (step.active)
        {
            EXPECT_EQ(lfos[1]->Record(FakeLfo::kRate, 2)->GetAmount(), step.amount)
                << "every channel's record";
        }
    }
}

TEST_F(CModulationUnitTest, NoSourceOrNoModuleLeavesTheUnitInactive)
{
    Anchor(kLfo2);
    CModulationUnit& unit = *units[0];
    Aim(unit, 0, 2, FakeLfo::kRate, 0.5f);
    EXPECT_FALSE(unit.IsActive());
    lfos[1]->Record(FakeLfo::kRate)->SetBase(3.0f);
    EXPECT_EQ(lfos[1]->Record(FakeLfo::kRate)->GetValue(), 3.0f);

    Set(unit, CModulationUnit::kSource2Id, kNote);
    EXPECT_TRUE(unit.IsActive()) << "either source will do";
    Set(unit, CModulationUnit::kTargetModuleId, 0);
    EXPECT_FALSE(unit.IsActive());
    EXPECT_FALSE(lfos[1]->FindTarget(FakeLfo::kRate)->IsModulated());
}

// The target parameter list follows the module and keeps the selected position.
TEST_F(CModulationUnitTest, TargetListFollowsTheModule)
{
    CModulationUnit& unit = *units[0];
    using Choices = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(TargetChoices(unit), (Choices{{0, " --- "}}));

    Set(unit, CModulationUnit::kTargetModuleId, 2);
    const Choices lfoTargets = {{-1, " --- "}, {1, "Rate"}, {4, "PWM"}, {17, "Glide"}, {18, "Step Rate"}};
    EXPECT_EQ(TargetChoices(unit), lfoTargets);
    EXPECT_EQ(Get(unit, CModulationUnit::kTargetParameterId), -1.0f) << "the position of \" --- \" is kept";

    Set(unit, CModulationUnit::kTargetParameterId, FakeLfo::kPwm);
    Set(unit, CModulationUnit::kTargetModuleId, 3);
    EXPECT_EQ(TargetChoices(unit), lfoTargets);
    EXPECT_EQ(Get(unit, CModulationUnit::kTargetParameterId), FakeLfo::kPwm);
    EXPECT_EQ(unit.GetTargetMgr(), lfos[2].get());
    EXPECT_EQ(unit.GetTargetParameter(), lfos[2]->FindTarget(FakeLfo::kPwm));

    Set(unit, CModulationUnit::kTargetModuleId, 0);
    EXPECT_EQ(TargetChoices(unit), (Choices{{0, " --- "}}));
    EXPECT_EQ(unit.GetTargetMgr(), nullptr);
}

// A program change on a host thread moves a unit to another module while the editor's thread reads the
// target list it fetched: that list stays as it was (a list once held never changes and stays), and
// switching between modules reuses the modules' own lists without allocating, so that a switch the editor
// hands to the audio thread allocates nothing there.
TEST_F(CModulationUnitTest, TargetListsAreSwappedWholeAndKeptSoAFetchedListStaysReadable)
{
    CModulationUnit& unit = *units[0];
    const CParameter* choice = unit.FindParameter(CModulationUnit::kTargetParameterId);
    Set(unit, CModulationUnit::kTargetModuleId, 2);
    const CParamOptionList* fetched = choice->GetValueList();
    const auto entries = TargetChoices(unit);
    const int version = choice->GetListVersion();

    long allocated = -1;
    {
        const testsupport::AllocationCounter counter;
        for (int round = 0; round < 3; ++round)
            for (const int module : {0, 1, 3, 2})
                Set(unit, CModulationUnit::kTargetModuleId, static_cast<float>(module));
        allocated = counter.GetCount();
    }
    EXPECT_EQ(allocated, 0);
    EXPECT_GT(choice->GetListVersion(), version);
    EXPECT_EQ(choice->GetValueList(), fetched) << "back at module 2: the list it had before";
    std::vector<std::pair<int, std::string>> stillThere;
    for (int i = 0; i < fetched->GetCount(CParamOptionList::kOrdinaryOnly); ++i)
    {
        const CValueListEntry* pEntry = fetched->GetEntry(i, CParamOptionList::kOrdinaryOnly);
        stillThere.emplace_back(pEntry->m_valueId, pEntry->m_name);
    }
    EXPECT_EQ(stillThere, entries);
}

// The stored mode is twice the record's; the inverts and the combination go across as they are.
TEST_F(CModulationUnitTest, ShapeSettingsReachEveryRecord)
{
    Anchor(kLfo2);
    CModulationUnit& unit = *units[0];
    Aim(unit, kLfo1, 2, FakeLfo::kGlide);
    struct Case
    {
        float mode;
        int recordMode;
        float invert1, invert2, combination;
    };
    const Case cases[] = {{0, CModulationTarget::kModeBipolar, 1, 0, 2},
                          {2, CModulationTarget::kModeUp, 0, 1, 5},
                          {4, CModulationTarget::kModeDown, 0, 0, 6}};
    for (const Case& c : cases)
    {
        Set(unit, CModulationUnit::kModeId, c.mode);
        Set(unit, CModulationUnit::kInvert1Id, c.invert1);
        Set(unit, CModulationUnit::kInvert2Id, c.invert2);
        Set(unit, CModulationUnit::kCombinationId, c.combination);
        for (int channel = 0; channel <= kVoices; ++channel)
        {
            const CModulationTarget* pRecord = lfos[1]->Record(FakeLfo::kGlide, channel);
            EXPECT_EQ(pRecord->GetMode(), c.recordMode) << c.mode;
            EXPECT_EQ(pRecord->GetInvert1(), c.invert1 > 0.5f);
            EXPECT_EQ(pRecord->GetInvert2(), c.invert2 > 0.5f);
            EXPECT_EQ(pRecord->GetCombination(), static_cast<int>(c.combination));
        }
    }
}

// A stored unit may name a target its module lacks: the value falls back, the unit drives nothing and does
// not keep its source running.
TEST_F(CModulationUnitTest, UnknownTargetDrivesNothing)
{
    Anchor(kLfo2);
    CModulationUnit& unit = *units[0];
    Aim(unit, kLfo1, 2, 5);
    EXPECT_FALSE(unit.IsActive());
    EXPECT_EQ(unit.GetTargetParameter(), nullptr);
    EXPECT_FALSE(InUse(1));
}

// When a second unit takes a target, the first gives it up; the target stays driven by the second.
TEST_F(CModulationUnitTest, SecondActiveUnitOnATargetDisplacesTheFirst)
{
    Anchor(kLfo2);
    CModulationUnit& first = *units[0];
    CModulationUnit& second = *units[1];
    Aim(first, kLfo1, 2, FakeLfo::kRate, 0.4f);
    ASSERT_TRUE(first.IsActive());
    Set(second, CModulationUnit::kModeId, 4);
    Aim(second, kNote, 2, FakeLfo::kRate, 0.7f);

    EXPECT_TRUE(second.IsActive());
    EXPECT_FALSE(first.IsActive());
    EXPECT_EQ(Get(first, CModulationUnit::kTargetParameterId), -1.0f);
    EXPECT_TRUE(lfos[1]->FindTarget(FakeLfo::kRate)->IsModulated());
    const CModulationTarget* pRecord = lfos[1]->Record(FakeLfo::kRate, 1);
    EXPECT_TRUE(pRecord->IsActive());
    EXPECT_EQ(pRecord->GetAmount(), 0.7f);
    EXPECT_EQ(pRecord->GetMode(), CModulationTarget::kModeDown);
    EXPECT_EQ(pRecord->GetSource1(), note.GetOutput(0));
    EXPECT_FALSE(InUse(1)) << "the displaced unit no longer holds its source";
}

// An inactive unit sharing a target neither writes the records nor switches the target off; when it
// becomes active it writes all of its settings, also those it changed while inactive.
TEST_F(CModulationUnitTest, InactiveUnitSharingATargetLeavesItAlone)
{
    Anchor(kLfo2);
    CModulationUnit& driver = *units[0];
    CModulationUnit& idle = *units[1];
    Aim(driver, kLfo1, 2, FakeLfo::kRate, 0.4f);
    Aim(idle, kNote, 2, FakeLfo::kRate, 0.0f);
    ASSERT_TRUE(driver.IsActive());
    ASSERT_FALSE(idle.IsActive());
    EXPECT_EQ(Get(driver, CModulationUnit::kTargetParameterId), FakeLfo::kRate)
        << "an inactive unit displaces nobody";

    Set(idle, CModulationUnit::kCombinationId, 4);
    Set(idle, CModulationUnit::kModeId, 4);
    Set(idle, CModulationUnit::kSource2Id, kLfo3);
    const CModulationTarget* pRecord = lfos[1]->Record(FakeLfo::kRate);
    EXPECT_EQ(pRecord->GetCombination(), 0);
    EXPECT_EQ(pRecord->GetMode(), CModulationTarget::kModeBipolar);
    EXPECT_EQ(pRecord->GetSource1(), lfos[0]->GetOutput(0));
    EXPECT_EQ(pRecord->GetAmount(), 0.4f);

    // Moving the idle unit away leaves the target on.
    Set(idle, CModulationUnit::kTargetParameterId, FakeLfo::kPwm);
    Set(idle, CModulationUnit::kTargetParameterId, FakeLfo::kRate);
    EXPECT_TRUE(pRecord->IsActive());
    EXPECT_TRUE(lfos[1]->FindTarget(FakeLfo::kRate)->IsModulated());

    Set(idle, CModulationUnit::kAmountId, 0.9f);
    EXPECT_TRUE(idle.IsActive());
    EXPECT_FALSE(driver.IsActive());
    EXPECT_EQ(pRecord->GetCombination(), 4);
    EXPECT_EQ(pRecord->GetMode(), CModulationTarget::kModeDown);
    EXPECT_EQ(pRecord->GetSource1(), note.GetOutput(0));
    EXPECT_EQ(pRecord->GetSource2(), lfos[2]->GetOutput(0));
    EXPECT_EQ(pRecord->GetAmount(), 0.9f);
    EXPECT_TRUE(pRecord->IsActive());
}

// A fixed-target unit drives its owner's parameter in every voice and follows its owner's on/off.
TEST_F(CModulationUnitTest, FixedTargetUnitFollowsItsOwner)
{
    EXPECT_EQ(module->FindTarget(FakeModule::kCutoff), module->cutoff);
    EXPECT_EQ(fixedUnit->GetTargetId(), FakeModule::kCutoff);
    note.MakePolyphonic();
    note.voices[0] = 1.0f;
    note.voices[1] = 0.0f;
    Set(*fixedUnit, CModulationUnit::kModeId, 2);
    Anchor(kNote);
    ASSERT_TRUE(fixedUnit->IsActive());
    for (int voice = 0; voice < kVoices; ++voice)
        module->Record(voice)->SetBase(0.5f);
    EXPECT_FLOAT_EQ(module->Record(0)->GetValue(), 0.75f);
    EXPECT_FLOAT_EQ(module->Record(1)->GetValue(), 0.5f);

    fixedUnit->SetUnitEnabled(false);
    fixedUnit->UpdateState();
    EXPECT_FALSE(fixedUnit->IsActive());
    EXPECT_FALSE(module->cutoff->IsModulated());
    EXPECT_FLOAT_EQ(module->Record(0)->GetValue(), 0.5f);
    fixedUnit->SetUnitEnabled(true);
    fixedUnit->UpdateState();
    EXPECT_FLOAT_EQ(module->Record(0)->GetValue(), 0.75f);
}

TEST_F(CModulationUnitTest, ParametersAreStoredButNotAutomatable)
{
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8})
    {
        const CParameter* pParameter = units[0]->FindParameter(id);
        ASSERT_NE(pParameter, nullptr) << id;
        EXPECT_GE(pParameter->GetStorageIndex(), 0) << id;
        EXPECT_EQ(pParameter->GetAutomatableIndex(), -1) << id;
        EXPECT_EQ(pParameter->GetStorageClass(), PAR_STORE_PROGRAM);
    }
    EXPECT_EQ(units[0]->GetName(), "ModulationUnit");
    EXPECT_EQ(Get(*units[0], CModulationUnit::kAmountId), 0.5f);
    EXPECT_EQ(fixedUnit->FindParameter(CModulationUnit::kTargetModuleId), nullptr);
}

// Two units set up on one target while its LFO is out of use both stay put; when the LFO comes into use
// they become active in the same pass and the later unit of the list keeps the target.
TEST_F(CModulationUnitTest, UnitsWakingTogetherOnOneTargetSettleOnOne)
{
    Aim(*units[0], kLfo1, 2, FakeLfo::kStepRate, 0.3f);
    Aim(*units[1], kNote, 2, FakeLfo::kStepRate, 0.8f);
    ASSERT_FALSE(units[0]->IsActive());
    ASSERT_EQ(Get(*units[0], CModulationUnit::kTargetParameterId), FakeLfo::kStepRate);

    Anchor(kLfo2);
    EXPECT_FALSE(units[0]->IsActive());
    EXPECT_EQ(Get(*units[0], CModulationUnit::kTargetParameterId), -1.0f);
    EXPECT_TRUE(units[1]->IsActive());
    EXPECT_FALSE(InUse(1)) << "the displaced unit's source has no user left";
    const CModulationTarget* pRecord = lfos[1]->Record(FakeLfo::kStepRate);
    EXPECT_TRUE(pRecord->IsActive());
    EXPECT_EQ(pRecord->GetAmount(), 0.8f);
    EXPECT_EQ(pRecord->GetSource1(), note.GetOutput(0));
}
