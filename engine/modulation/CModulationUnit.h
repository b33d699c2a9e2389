#pragma once
// One modulation connection: one or two sources, how they are combined and scaled, and the parameter they
// drive. Its settings are parameters of its own container, stored in programs. It writes them into the
// CModulationTarget records of its target in every channel of the target's module, and keeps the target
// active while it is itself active.
//
// Two kinds, one class: the five matrix units of the instrument choose a target module (" --- ", LFO 1..4)
// and one of its targets, and share a CModulationUnitList through which one matrix unit at a time drives a
// target; fixed-target units belong to a module (oscillator, filter, formant effect) and drive one of its
// parameters for good.
//
// Rules that keep units sharing a target apart: a matrix unit that becomes active displaces the other
// active units on its target; inactive units may share it. Only an active unit writes the records; a unit
// that becomes active writes all of its settings; a unit that goes inactive or leaves its target switches
// the target off only when no other active unit drives it.
//
// Created with its owner on the host thread, deleted by the container manager. Parameter changes arrive on
// the thread that sets them (host, GUI, or the audio thread for MIDI controllers), without locks: the fields
// below are single atomic words.

#include "engine/core/params/CParamContainer.h"

#include <atomic>
#include <memory>

class CModulationSource;
class CModulationSourceList;
class CModulationSourceStateMgr;
class CModulationTarget;
class CModulationTargetList;
class CModulationTargetMgr;
class CModulationUnitList;
class CParamOptionList;
class CParameter;

class CModulationUnit : public CParamContainer
{
public:
    // Parameter ids, as programs store them.
    static constexpr int kSource1Id = 0;
    static constexpr int kModeId = 1;
    static constexpr int kAmountId = 2;
    static constexpr int kSource2Id = 3;
    static constexpr int kInvert1Id = 4;
    static constexpr int kInvert2Id = 5;
    static constexpr int kCombinationId = 6;
    static constexpr int kTargetModuleId = 7;
    static constexpr int kTargetParameterId = 8;
    // Layout row of the gauge that shows the target parameter itself (no parameter of the unit).
    static constexpr int kTargetGaugeRow = 100;

    // The standard layouts (controls and stored parameters) of the two kinds.
    static const CLayoutRow kMatrixLayout[];
    static const CLayoutRow kFixedLayout[];

    // Matrix unit. pSourceList2 null: both sources choose from list 1.
    CModulationUnit(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout,
                    const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2,
                    const CModulationTargetList* pTargetModules, CModulationUnitList* pUnitList);
    // Fixed-target unit of a module: pTarget becomes one of the module's targets.
    CModulationUnit(CModulationTargetMgr* pTargetMgr, int containerId, const CLayoutRow* pLayout,
                    const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2,
                    CParameter* pTarget);
    ~CModulationUnit() override;

    void OnValueChanged(int id, float value) override;

    // Recomputes the activity and applies it to the target, the shared unit list and the parameters.
    void UpdateActive();
    // UpdateActive, then the sources in use. Owners call it after SetUnitEnabled.
    void UpdateState();
    // An active matrix unit aimed at target id of the manager gives it up (its target becomes " --- ").
    void DisableIfSameTarget(const CModulationTargetMgr* pTargetMgr, int id);
    // Fixed-target units follow their owning module (an oscillator that is off).
    void SetUnitEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }

    // Editor hook of the owning module's CreateControl: the gauge row of the unit's target parameter becomes
    // the unit's window at x, y in pWindow, so that the target's gauge comes with its modulation controls.
    // False for any other row (the target's name label, a row without control), which the module builds as
    // usual.
    bool CreateWindowForRow(CGuiWindow* pWindow, int id, int x, int y, int kind);
    // Whether the unit would be active with its target module enabled or not (the source-state manager
    // asks this while it settles which modules are in use).
    bool ComputeActive(bool targetMgrEnabled) const;

    bool IsActive() const { return m_active.load(std::memory_order_relaxed); }
    bool IsMatrix() const { return m_pTargetModules != nullptr; }
    bool IsUnitEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    CModulationTargetMgr* GetTargetMgr() const { return m_pTargetMgr.load(std::memory_order_relaxed); }
    int GetTargetId() const { return m_targetId.load(std::memory_order_relaxed); }
    CParameter* GetTargetParameter() const { return m_pTargetParameter.load(std::memory_order_relaxed); }
    const CModulationSource* GetSource1() const { return m_pSource1.load(std::memory_order_relaxed); }
    const CModulationSource* GetSource2() const { return m_pSource2.load(std::memory_order_relaxed); }

private:
    friend class CModulationSourceStateMgr;

    // The parameters both kinds share; the unit joins the source-state manager.
    void CreateParameters();
    void ForgetStateMgr() { m_pStateMgr = nullptr; }
    void UpdateSourcesInUse();

    bool HasRecords() const;
    template <typename Write> void WriteRecords(Write write) const;
    // Every setting into every record of the target.
    void ApplySettings() const;
    void ApplyShape() const;
    const CModulationSource* LookUpSource(const CModulationSourceList* pList, float value) const;
    // The target goes inactive unless another active unit drives it.
    void ReleaseTarget();
    // Before the unit moves to another target: it stops driving the old one.
    void LeaveTarget();

    void OnSourceChanged(int id, float value);
    void OnAmountChanged(float amount);
    void OnTargetModuleChanged(float value);
    void OnTargetParameterChanged(float value);

    float GetParameterValue(int id) const;

    const CModulationSourceList* m_pSourceList1;
    const CModulationSourceList* m_pSourceList2;
    const CModulationTargetList* m_pTargetModules = nullptr;
    CModulationUnitList* m_pUnitList = nullptr;
    CModulationSourceStateMgr* m_pStateMgr = nullptr;
    CParameter* m_pTargetChoice = nullptr;
    // The target list of a matrix unit without a target module.
    std::shared_ptr<const CParamOptionList> m_pNoTargets;
    std::atomic<CModulationTargetMgr*> m_pTargetMgr{nullptr};
    std::atomic<int> m_targetId{-1};
    std::atomic<CParameter*> m_pTargetParameter{nullptr};
    std::atomic<const CModulationSource*> m_pSource1{nullptr};
    std::atomic<const CModulationSource*> m_pSource2{nullptr};
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_active{false};
    std::atomic<float> m_lastAmount{-1.0f};
};
