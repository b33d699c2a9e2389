/*
 * Wires real modulation units to fake modules, so that a test can route sources to targets and ask
 * which LFOs are in use. The constructor makes the sources first, fills the choice lists from
 * them, and then creates the units, which are given pointers to those lists. A test calls Aim to
 * route a matrix unit and Anchor to give a chain a used end, then reads the outcome through InUse.
 */
#pragma once
// An instrument's modulation matrix in small: four LFO-like modules, one registered envelope-like source,
// an always-used module with a fixed-target unit, the five matrix units and their choice lists.

#include "engine/core/params/CModulationSourceList.h"
#include "engine/instance/CPlugIn.h"
#include "engine/modulation/CModulationSourceStateMgr.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/CModulationUnitList.h"
#include "engine/modulation/vmModulationChoices.h"

#include "ModulationTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>

namespace modtest
{

class ModulationMatrix : public ::testing::Test
{
protected:
    // These are not ordinals: LFO 4 is 9 when chosen as a source, but 4 when Aim names it as the
    // target module.
    static constexpr int kLfo1 = 1; // stored source ids
    static constexpr int kLfo2 = 2;
    static constexpr int kLfo3 = 3;
    static constexpr int kLfo4 = 9;
    static constexpr int kAdsr1 = 6;
    static constexpr int kNote = 101;
    static constexpr int kVoices = 2;

    ModulationMatrix()
    {
        for (int i = 0; i < 4; ++i)
            lfos[i] = std::make_unique<FakeLfo>(env.get(), 11 + i, kVoices);
        vmModulationSources sources;
        for (int i = 0; i < 4; ++i)
            sources.lfo[i] = lfos[i].get();
        sources.adsr[0] = &adsr;
        sources.keyboard[0] = &note;
        BuildModulationSourceList(sourceList, sources);
        // Position gives the number that Aim takes: managers[0] is LFO 1.
        CModulationTargetMgr* const managers[4] = {lfos[0].get(), lfos[1].get(), lfos[2].get(),
                                                   lfos[3].get()};
        BuildModulationTargetList(targetList, managers);
        for (int i = 0; i < 5; ++i)
            units[i] = std::make_unique<CModulationUnit>(env.get(), 31 + i, CModulationUnit::kMatrixLayout,
                                                         &sourceList, nullptr, &targetList, &unitList);
        module = std::make_unique<FakeModule>(env.get(), 131, kVoices);
        fixedUnit = std::make_unique<CModulationUnit>(module.get(), module->MakeChildId(1),
                                                      CModulationUnit::kFixedLayout, &sourceList, nullptr,
                                                      module->cutoff);
        // Comes after fixedUnit because FakeModule adds no target itself: the unit declares the
        // cutoff first, then the channels are made.
        module->CreateChannels();
    }

    // The result of FindParameter is used unchecked, so id must belong to the unit's layout.
    static void Set(CModulationUnit& unit, int id, float value) { unit.FindParameter(id)->SetValue(value); }
    static float Get(const CModulationUnit& unit, int id) { return unit.FindParameter(id)->GetValue(); }

    // A matrix unit reading `source` and driving target `targetId` of LFO `lfo` (1..4).
    static void Aim(CModulationUnit& unit, int source, int lfo, int targetId, float amount = 0.5f)
    {
        // Choices are stored as float parameter values. Aim(*units[0], kLfo1, 2, FakeLfo::kRate)
        // makes unit 0 read LFO 1 and move the rate of LFO 2.
        Set(unit, CModulationUnit::kAmountId, amount);
        Set(unit, CModulationUnit::kSource1Id, static_cast<float>(source));
        Set(unit, CModulationUnit::kTargetModuleId, static_cast<float>(lfo));
        Set(unit, CModulationUnit::kTargetParameterId, static_cast<float>(targetId));
    }

    // The fixed-target unit on the module keeps `source` in use (the anchor of a chain).
    void Anchor(int source) { Set(*fixedUnit, CModulationUnit::kSource1Id, static_cast<float>(source)); }

    // Counts from 1 as Aim does, so InUse(4) reads lfos[3]; passing the source id kLfo4 would
    // index past the array.
    bool InUse(int lfo) const { return lfos[lfo - 1]->IsInUse(); }

    // Declaration order matters: later initializers use env, so it comes first and is destroyed
    // last. The units follow the lists they point to and are therefore destroyed before them.
    std::unique_ptr<testsupport::CTestEnv> env = testsupport::MakeEnv();
    std::unique_ptr<FakeLfo> lfos[4];
    ValueSource adsr{env.get(), true};
    ValueSource note{env.get(), false};
    CModulationSourceList sourceList;
    CModulationTargetList targetList;
    CModulationUnitList unitList;
    std::unique_ptr<CModulationUnit> units[5];
    std::unique_ptr<FakeModule> module;
    std::unique_ptr<CModulationUnit> fixedUnit;
};

} // namespace modtest
