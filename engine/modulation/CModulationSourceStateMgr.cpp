#include "engine/modulation/CModulationSourceStateMgr.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/modulation/CModulationSource.h"
#include "engine/modulation/CModulationTargetMgr.h"
#include "engine/modulation/CModulationUnit.h"

#include <algorithm>

CModulationSourceStateMgr::CModulationSourceStateMgr(CModuleEnv* pEnv) : m_pEnv(pEnv) {}

CModulationSourceStateMgr::~CModulationSourceStateMgr()
{
    // Sources and units that outlive the service must not call back into it.
    for (CModulationSource* pSource : m_sources)
    {
        pSource->m_pStateMgr = nullptr;
        pSource->m_stateIndex = -1;
    }
    for (CModulationUnit* pUnit : m_units)
        pUnit->ForgetStateMgr();
}

void CModulationSourceStateMgr::AddSource(CModulationSource* pSource)
{
    if (pSource == nullptr || pSource->m_pStateMgr != nullptr)
        return;
    if (static_cast<int>(m_sources.size()) >= kMaxSources)
    {
        if (m_pEnv != nullptr)
            m_pEnv->Log("CModulationSourceStateMgr::AddSource() too many sources, the source stays in use");
        return;
    }
    pSource->m_pStateMgr = this;
    pSource->m_stateIndex = static_cast<int>(m_sources.size());
    m_sources.push_back(pSource);
}

void CModulationSourceStateMgr::RemoveSource(CModulationSource* pSource)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), pSource), m_sources.end());
    if (pSource != nullptr && pSource->m_pStateMgr == this)
    {
        pSource->m_pStateMgr = nullptr;
        pSource->m_stateIndex = -1;
    }
    Reindex();
}

void CModulationSourceStateMgr::Reindex()
{
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        m_sources[i]->m_stateIndex = static_cast<int>(i);
}

void CModulationSourceStateMgr::AddUnit(CModulationUnit* pUnit)
{
    if (pUnit != nullptr && std::find(m_units.begin(), m_units.end(), pUnit) == m_units.end())
        m_units.push_back(pUnit);
}

void CModulationSourceStateMgr::RemoveUnit(CModulationUnit* pUnit)
{
    m_units.erase(std::remove(m_units.begin(), m_units.end(), pUnit), m_units.end());
}

void CModulationSourceStateMgr::UpdateSourcesInUse()
{
    m_pending.store(true);
    while (m_pending.load())
    {
        // Another pass is running (further up this thread's stack, or on another thread): it sees the
        // pending mark and computes again.
        if (m_running.exchange(true))
            return;
        int passes = 0;
        while (m_pending.exchange(false))
        {
            if (passes == kMaxPasses)
            {
                LogPassLimit();
                break;
            }
            RunPass();
            ++passes;
        }
        m_running.store(false);
    }
}

void CModulationSourceStateMgr::LogPassLimit()
{
    if (m_passLimitLogged || m_pEnv == nullptr)
        return;
    m_passLimitLogged = true;
    m_pEnv->Log("CModulationSourceStateMgr::UpdateSourcesInUse() units keep changing each other");
}

void CModulationSourceStateMgr::Mark(const CModulationSource* pSource, bool* marks) const
{
    // Sources that never registered (keyboard, random, program parameters) are always in use.
    if (pSource != nullptr && pSource->m_pStateMgr == this && pSource->m_stateIndex >= 0)
        marks[pSource->m_stateIndex] = true;
}

bool CModulationSourceStateMgr::IsManagerEnabled(const CModulationTargetMgr* pTargetMgr,
                                                 const bool* inUse) const
{
    if (pTargetMgr == nullptr)
        return false;
    const CModulationSource* pOwner = pTargetMgr->GetOwnerSource();
    if (pOwner != nullptr && pOwner->m_pStateMgr == this && pOwner->m_stateIndex >= 0)
        return inUse[pOwner->m_stateIndex];
    return pTargetMgr->IsEnabled();
}

void CModulationSourceStateMgr::MarkSourcesRead(const bool* inUse, bool* marks) const
{
    for (const CModulationUnit* pUnit : m_units)
    {
        // A matrix unit counts only while the module it drives would be in use; a fixed-target unit keeps
        // the state its owner gave it.
        const bool active = pUnit->IsMatrix()
                                ? pUnit->ComputeActive(IsManagerEnabled(pUnit->GetTargetMgr(), inUse))
                                : pUnit->IsActive();
        if (!active)
            continue;
        Mark(pUnit->GetSource1(), marks);
        Mark(pUnit->GetSource2(), marks);
    }
}

void CModulationSourceStateMgr::RunPass()
{
    ++m_passCount;
    const int count = static_cast<int>(m_sources.size());
    bool inUse[kMaxSources];
    std::fill(inUse, inUse + count, true);
    // Each round can only take sources out of use (fewer sources in use never make a unit active), so
    // the set shrinks to the largest stable one within count + 1 rounds.
    for (int round = 0; round <= count; ++round)
    {
        bool marks[kMaxSources] = {};
        MarkSourcesRead(inUse, marks);
        if (std::equal(marks, marks + count, inUse))
            break;
        std::copy(marks, marks + count, inUse);
    }

    for (int i = 0; i < count; ++i)
        m_sources[static_cast<std::size_t>(i)]->SetInUse(inUse[i]);
    for (CModulationUnit* pUnit : m_units)
    {
        if (pUnit->IsMatrix())
            pUnit->UpdateActive();
    }
}

bool CModulationSourceStateMgr::IsTargetDriven(const CModulationTargetMgr* pTargetMgr, int id,
                                               const CModulationUnit* pExcept) const
{
    for (const CModulationUnit* pUnit : m_units)
    {
        if (pUnit != pExcept && pUnit->IsActive() && pUnit->GetTargetMgr() == pTargetMgr &&
            pUnit->GetTargetId() == id)
            return true;
    }
    return false;
}
