// The instrument's teardown order: the plug-in object drops its choice lists and the unit list first,
// then the container manager deletes the modules (LFOs before the units, in registration order), then the
// source-state manager goes. Nothing may reach a list or a module that is gone (the sanitizer build
// checks).

#include "engine/modulation/CModulationSourceStateMgr.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/CModulationUnitList.h"
#include "engine/modulation/vmModulationChoices.h"

#include "ModulationTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(ModulationTeardown, ModulesAndUnitsEndWithTheInstanceAfterTheirLists)
{
    auto env = testsupport::MakeEnv();
    auto sourceList = std::make_unique<CModulationSourceList>();
    auto targetList = std::make_unique<CModulationTargetList>();
    auto unitList = std::make_unique<CModulationUnitList>();
    vmModulationSources sources;
    CModulationTargetMgr* managers[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        auto* lfo = new modtest::FakeLfo(env.get(), 11 + i, 2); // deleted by the container manager
        sources.lfo[i] = lfo;
        managers[i] = lfo;
    }
    BuildModulationSourceList(*sourceList, sources);
    BuildModulationTargetList(*targetList, managers);
    for (int i = 0; i < 5; ++i)
    {
        auto* unit = new CModulationUnit(env.get(), 31 + i, CModulationUnit::kMatrixLayout, sourceList.get(),
                                         nullptr, targetList.get(), unitList.get());
        unit->FindParameter(CModulationUnit::kSource1Id)->SetValue(static_cast<float>(1 + i % 3));
        unit->FindParameter(CModulationUnit::kTargetModuleId)->SetValue(static_cast<float>(1 + (i + 1) % 4));
        unit->FindParameter(CModulationUnit::kTargetParameterId)->SetValue(modtest::FakeLfo::kRate);
    }
    EXPECT_EQ(env->GetModulationSourceStateMgr()->GetUnitCount(), 5);

    unitList.reset();
    targetList.reset();
    sourceList.reset();
    env.reset();
}
