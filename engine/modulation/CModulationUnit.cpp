#include "engine/modulation/CModulationUnit.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/params/CGuiControlBuilder.h"
#include "engine/core/params/CModulationSourceList.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/CModulationSourceStateMgr.h"
#include "engine/modulation/CModulationTarget.h"
#include "engine/modulation/CModulationTargetMgr.h"
#include "engine/modulation/CModulationUnitList.h"

#include <cmath>

namespace
{
constexpr const char* kContainerName = "ModulationUnit";

// Control kinds of the unit's layout rows: option menus, small gauges, and bitmap buttons the unit builds
// itself.
constexpr int kMenu = 1;
constexpr int kButton = 2;
constexpr int kGaugeTextOnly = 4;
constexpr int kGaugeWithBar = 5;
constexpr int kGauge = 22; // the narrow gauge of the unit's own window

const CValueTableRow kInvertTable[] = {{" --- ", "", 0}, {"inv", "", 1}, VALUE_TABLE_END};
const CValueTableRow kCombinationTable[] = {{"Src 1", "", 0}, {"Src 2", "", 1}, {"VCA", "", 2},
                                            {"1 + 2", "", 3}, {"1 x 2", "", 4}, {"MAX", "", 5},
                                            {"MIN", "", 6},   VALUE_TABLE_END};
// The stored value is twice the target's mode.
const CValueTableRow kModeTable[] = {{" ~ ", "", 0}, {" + ", "", 2}, {" - ", "", 4}, VALUE_TABLE_END};

constexpr float kDefaultAmount = 0.5f;

// The standard gauge kinds of modules' layout tables (text only, with bar, narrow): the rows a unit's window
// takes over.
bool IsGaugeKind(int kind)
{
    return kind == kGaugeTextOnly || kind == kGaugeWithBar || kind == kGauge;
}

// Values of list parameters are whole numbers; anything else counts as "none".
int Truncate(float value)
{
    return std::isfinite(value) && std::fabs(value) < 1e9f ? static_cast<int>(value) : -1;
}

CParamOptionList SourceOptions(const CModulationSourceList* pList)
{
    CParamOptionList options;
    if (pList != nullptr)
        pList->AddToValueList(options);
    return options;
}
} // namespace

// The rows both kinds share; the matrix units add their target module and target parameter menus.
#define MODULATION_UNIT_COMMON_ROWS                                                                          \
    {kSource1Id, 0, 0, kMenu, 0.0f}, {kSource2Id, 0, 11, kMenu, 0.0f}, {kInvert1Id, 40, 2, kButton, 0.0f},   \
        {kInvert2Id, 40, 14, kButton, 0.0f}, {kCombinationId, 46, 0, kButton, 0.0f},                         \
        {kTargetGaugeRow, 62, 0, kGauge, 0.0f}, {kAmountId, 62, 13, kGauge, kDefaultAmount},                 \
    {                                                                                                        \
        kModeId, 101, 14, kButton, 0.0f                                                                      \
    }

const CLayoutRow CModulationUnit::kMatrixLayout[] = {MODULATION_UNIT_COMMON_ROWS,
                                                     {kTargetModuleId, 110, 0, kMenu, 0.0f},
                                                     {kTargetParameterId, 110, 11, kMenu, 0.0f},
                                                     LAYOUT_END_LISTED};

const CLayoutRow CModulationUnit::kFixedLayout[] = {MODULATION_UNIT_COMMON_ROWS, LAYOUT_END_LISTED};

#undef MODULATION_UNIT_COMMON_ROWS

CModulationUnit::CModulationUnit(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout,
                                 const CModulationSourceList* pSourceList1,
                                 const CModulationSourceList* pSourceList2,
                                 const CModulationTargetList* pTargetModules, CModulationUnitList* pUnitList)
    : CParamContainer(pEnv, containerId, kContainerName, pLayout), m_pSourceList1(pSourceList1),
      m_pSourceList2(pSourceList2 != nullptr ? pSourceList2 : pSourceList1), m_pTargetModules(pTargetModules),
      m_pUnitList(pUnitList)
{
    CreateParameters();
    CParamOptionList modules;
    if (m_pTargetModules != nullptr)
        m_pTargetModules->AddToValueList(modules);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kTargetModuleId, "", 0.0f, modules);
    auto noTarget = std::make_shared<CParamOptionList>();
    noTarget->Add(0, " --- ", "");
    m_pNoTargets = noTarget;
    m_pTargetChoice = new CParameter(this, PAR_STORE_PROGRAM, 0, kTargetParameterId, "", 0.0f, *noTarget);
    // Room for the list of every module it may switch to, so that switching stores nothing new.
    m_pTargetChoice->ReserveValueLists(modules.GetCount(CParamOptionList::kOrdinaryOnly) + 1);
    SetDefaultsFromLayout(pLayout);
    if (m_pUnitList != nullptr)
        m_pUnitList->Add(this);
}

CModulationUnit::CModulationUnit(CModulationTargetMgr* pTargetMgr, int containerId, const CLayoutRow* pLayout,
                                 const CModulationSourceList* pSourceList1,
                                 const CModulationSourceList* pSourceList2, CParameter* pTarget)
    : CParamContainer(pTargetMgr != nullptr ? pTargetMgr->GetEnv() : nullptr, containerId, kContainerName,
                      pLayout),
      m_pSourceList1(pSourceList1), m_pSourceList2(pSourceList2 != nullptr ? pSourceList2 : pSourceList1)
{
    m_pTargetMgr.store(pTargetMgr);
    if (pTarget != nullptr)
    {
        m_targetId.store(pTarget->GetId());
        m_pTargetParameter.store(pTarget);
        if (pTargetMgr != nullptr)
            pTargetMgr->AddTarget(pTarget);
    }
    CreateParameters();
    SetDefaultsFromLayout(pLayout);
}

CModulationUnit::~CModulationUnit()
{
    if (m_pStateMgr != nullptr)
        m_pStateMgr->RemoveUnit(this);
    // The parameters go first: deleting them must not reach a half-destroyed unit.
    DeleteParameters();
}

void CModulationUnit::CreateParameters()
{
    new CParameter(this, PAR_STORE_PROGRAM, 0, kSource1Id, "", 0.0f, SourceOptions(m_pSourceList1));
    new CParameter(this, PAR_STORE_PROGRAM, 0, kSource2Id, "", 0.0f, SourceOptions(m_pSourceList2));
    new CParameter(this, PAR_STORE_PROGRAM, 0, kInvert1Id, "", 0.0f, kInvertTable);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kInvert2Id, "", 0.0f, kInvertTable);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kCombinationId, "", 0.0f, kCombinationTable);
    auto* amount = new CParameter(this, PAR_STORE_PROGRAM, 0, kAmountId, "", kDefaultAmount, FormatPercent);
    amount->SetRange(0.0f, 1.0f);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kModeId, "", 0.0f, kModeTable);
    if (GetEnv() != nullptr && GetEnv()->GetModulationSourceStateMgr() != nullptr)
    {
        m_pStateMgr = GetEnv()->GetModulationSourceStateMgr();
        m_pStateMgr->AddUnit(this);
    }
}

float CModulationUnit::GetParameterValue(int id) const
{
    const CParameter* pParameter = FindParameter(id);
    return pParameter != nullptr ? pParameter->GetValue() : 0.0f;
}

bool CModulationUnit::CreateWindowForRow(CGuiWindow* pWindow, int id, int x, int y, int kind)
{
    if (IsMatrix() || id != GetTargetId() || !IsGaugeKind(kind))
        return false;
    if (CGuiControlBuilder* pBuilder = GetStandardControlBuilder())
        pBuilder->CreateModulationUnitWindow(*this, pWindow, x, y);
    return true;
}

// ---- Activity ------------------------------------------------------------------------------------------

bool CModulationUnit::ComputeActive(bool targetMgrEnabled) const
{
    if (!IsUnitEnabled() || !(GetParameterValue(kAmountId) > 0.0f) ||
        (GetSource1() == nullptr && GetSource2() == nullptr))
        return false;
    if (!IsMatrix())
        return true;
    // A matrix unit needs a module that is in use and one of its targets (a stored id the module lacks
    // drives nothing, so it does not keep its sources running either).
    return GetTargetMgr() != nullptr && targetMgrEnabled && GetTargetParameter() != nullptr &&
           m_pTargetChoice != nullptr && m_pTargetChoice->GetValue() >= 0.0f;
}

void CModulationUnit::UpdateActive()
{
    CModulationTargetMgr* pTargetMgr = GetTargetMgr();
    const bool active = ComputeActive(pTargetMgr != nullptr && pTargetMgr->IsEnabled());
    const bool wasActive = m_active.exchange(active);
    if (HasRecords())
    {
        if (active)
        {
            // The records may hold another unit's settings: this unit's go in before the target turns on.
            if (!wasActive)
                ApplySettings();
            pTargetMgr->SetTargetActive(GetTargetId(), true);
        }
        else if (wasActive)
        {
            ReleaseTarget();
        }
    }
    if (active && m_pUnitList != nullptr)
        m_pUnitList->DisableSameTarget(pTargetMgr, GetTargetId(), this);
    SetEnabled(active);
}

void CModulationUnit::UpdateSourcesInUse()
{
    if (m_pStateMgr != nullptr)
        m_pStateMgr->UpdateSourcesInUse();
}

void CModulationUnit::UpdateState()
{
    UpdateActive();
    UpdateSourcesInUse();
}

void CModulationUnit::ReleaseTarget()
{
    CModulationTargetMgr* pTargetMgr = GetTargetMgr();
    if (pTargetMgr == nullptr)
        return;
    const int id = GetTargetId();
    if (m_pStateMgr == nullptr || !m_pStateMgr->IsTargetDriven(pTargetMgr, id, this))
        pTargetMgr->SetTargetActive(id, false);
}

void CModulationUnit::LeaveTarget()
{
    if (m_active.exchange(false) && HasRecords())
        ReleaseTarget();
}

void CModulationUnit::DisableIfSameTarget(const CModulationTargetMgr* pTargetMgr, int id)
{
    // An inactive unit may share the target: it neither drives nor writes it, and it keeps the target the
    // user or the program gave it until it becomes active itself.
    if (m_pTargetChoice != nullptr && IsActive() && GetTargetMgr() == pTargetMgr && GetTargetId() == id)
        m_pTargetChoice->SetListIndex(0);
}

// ---- Records -------------------------------------------------------------------------------------------

bool CModulationUnit::HasRecords() const
{
    return GetTargetMgr() != nullptr && GetTargetId() >= 0;
}

template <typename Write> void CModulationUnit::WriteRecords(Write write) const
{
    if (HasRecords())
        GetTargetMgr()->ForEachChannelTarget(GetTargetId(), write);
}

void CModulationUnit::ApplyShape() const
{
    const bool invert1 = GetParameterValue(kInvert1Id) > 0.5f;
    const bool invert2 = GetParameterValue(kInvert2Id) > 0.5f;
    const int combination = Truncate(GetParameterValue(kCombinationId));
    const int mode = Truncate(GetParameterValue(kModeId)) / 2;
    WriteRecords([&](CModulationTarget& record) { record.SetShape(invert1, invert2, combination, mode); });
}

void CModulationUnit::ApplySettings() const
{
    const CModulationSource* pSource1 = GetSource1();
    const CModulationSource* pSource2 = GetSource2();
    const float amount = GetParameterValue(kAmountId);
    ApplyShape();
    WriteRecords(
        [&](CModulationTarget& record)
        {
            record.SetSource1(pSource1);
            record.SetSource2(pSource2);
            record.SetAmount(amount);
        });
}

const CModulationSource* CModulationUnit::LookUpSource(const CModulationSourceList* pList, float value) const
{
    const CModulationSourceEntry* pEntry = pList != nullptr ? pList->FindById(Truncate(value)) : nullptr;
    return pEntry != nullptr ? pEntry->m_pSource : nullptr;
}

// ---- Value changes -------------------------------------------------------------------------------------

void CModulationUnit::OnValueChanged(int id, float value)
{
    switch (id)
    {
    case kSource1Id:
    case kSource2Id:
        OnSourceChanged(id, value);
        break;
    case kModeId:
    case kInvert1Id:
    case kInvert2Id:
    case kCombinationId:
        if (IsActive())
            ApplyShape();
        break;
    case kAmountId:
        OnAmountChanged(value);
        break;
    case kTargetModuleId:
        if (IsMatrix())
            OnTargetModuleChanged(value);
        break;
    case kTargetParameterId:
        if (IsMatrix())
            OnTargetParameterChanged(value);
        break;
    default:
        break;
    }
}

void CModulationUnit::OnSourceChanged(int id, float value)
{
    const bool first = id == kSource1Id;
    const CModulationSource* pSource = LookUpSource(first ? m_pSourceList1 : m_pSourceList2, value);
    (first ? m_pSource1 : m_pSource2).store(pSource);
    const bool wasActive = IsActive();
    UpdateActive();
    // A unit that just became active has written everything already.
    if (wasActive && IsActive())
    {
        WriteRecords(
            [&](CModulationTarget& record)
            {
                if (first)
                    record.SetSource1(pSource);
                else
                    record.SetSource2(pSource);
            });
    }
    UpdateSourcesInUse();
}

void CModulationUnit::OnAmountChanged(float amount)
{
    if (IsActive())
        WriteRecords([amount](CModulationTarget& record) { record.SetAmount(amount); });
    // Only a change that crosses zero can change the activity (the first change always counts).
    const float last = m_lastAmount.load();
    const bool crossesZero =
        last < 0.0f || (last == 0.0f && amount > 0.0f) || (last > 0.0f && amount == 0.0f);
    if (!crossesZero)
        return;
    m_lastAmount.store(amount);
    UpdateState();
}

void CModulationUnit::OnTargetModuleChanged(float value)
{
    LeaveTarget();
    const CModulationTargetEntry* pEntry = m_pTargetModules->FindById(Truncate(value));
    CModulationTargetMgr* pTargetMgr = pEntry != nullptr ? pEntry->m_pTargetMgr : nullptr;
    m_pTargetMgr.store(pTargetMgr);
    // Keeping the selected position sets the target parameter, which moves the unit to its new target. The
    // lists are the modules' own, made with them: the swap builds nothing.
    m_pTargetChoice->SetValueList(pTargetMgr != nullptr ? pTargetMgr->GetTargetList() : m_pNoTargets, true);
}

void CModulationUnit::OnTargetParameterChanged(float value)
{
    LeaveTarget();
    CModulationTargetMgr* pTargetMgr = GetTargetMgr();
    const int id = Truncate(value);
    m_targetId.store(id);
    m_pTargetParameter.store(pTargetMgr != nullptr && id >= 0 ? pTargetMgr->FindTarget(id) : nullptr);
    // The unit's settings go to the new target as soon as it is active there.
    m_lastAmount.store(GetParameterValue(kAmountId));
    UpdateState();
}
