#include "engine/core/signal/CSignalFlowMgr.h"

#include "engine/core/instance/CAEEnv.h"
#include "engine/core/signal/CSignalFlowComponent.h"

#include <algorithm>

CSignalFlowMgr::CSignalFlowMgr(CAEEnv* pEnv) : m_pEnv(pEnv) {}

CSignalFlowMgr::~CSignalFlowMgr() = default;

int CSignalFlowMgr::Register(CSignalFlowComponent* pComponent, int type)
{
    static const char* const kTypeNames[] = {nullptr, "SFC_TYPE_SOURCE", "SFC_TYPE_VIA", "SFC_TYPE_DRAIN"};
    if (pComponent == nullptr || type < SFC_TYPE_SOURCE || type > SFC_TYPE_DRAIN)
        return 0;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    m_pEnv->LogF(false, "CSignalFlowMgr::Register(%s)", kTypeNames[type]);
    CSignalFlowComponent** pList = type == SFC_TYPE_SOURCE ? m_pSources : m_pViaDrains;
    int& count = type == SFC_TYPE_SOURCE ? m_sourceCount : m_viaDrainCount;
    const int previous = count;
    if (count < kMaxComponents)
        pList[count++] = pComponent;
    return previous;
}

bool CSignalFlowMgr::Remove(CSignalFlowComponent** pList, int& count, CSignalFlowComponent* pComponent)
{
    CSignalFlowComponent** pEnd = std::remove(pList, pList + count, pComponent);
    const bool removed = pEnd != pList + count;
    std::fill(pEnd, pList + count, nullptr);
    count = static_cast<int>(pEnd - pList);
    return removed;
}

void CSignalFlowMgr::Unregister(CSignalFlowComponent* pComponent)
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    const bool wasSource = Remove(m_pSources, m_sourceCount, pComponent);
    const bool wasViaDrain = Remove(m_pViaDrains, m_viaDrainCount, pComponent);
    if (!wasSource && !wasViaDrain)
        return;
    for (CSignalFlowComponent** pList : {m_pSources, m_pViaDrains})
    {
        const int count = pList == m_pSources ? m_sourceCount : m_viaDrainCount;
        for (int i = 0; i < count; ++i)
        {
            if (pList[i]->GetOutputComponent() == pComponent)
                pList[i]->DisconnectOutput();
        }
    }
}

void CSignalFlowMgr::MarkReachedFrom(CSignalFlowComponent* pSource)
{
    // A component already reached has had its whole chain marked, which also ends a walk around a cycle.
    // The step bound holds even for outputs that lead to components not in the registry.
    int steps = 2 * kMaxComponents;
    for (CSignalFlowComponent* pNode = pSource->GetOutputComponent(); pNode != nullptr && steps-- > 0;
         pNode = pNode->GetOutputComponent())
    {
        if (pNode->IsReached())
            return;
        pNode->SetReached(true);
        if (pNode->GetType() == SFC_TYPE_DRAIN)
            return;
    }
}

void CSignalFlowMgr::UpdateActive()
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    for (int i = 0; i < m_viaDrainCount; ++i)
        m_pViaDrains[i]->SetReached(false);
    // A source that another source's output leads to is marked as well; it must not stop the next walk.
    for (int i = 0; i < m_sourceCount; ++i)
        m_pSources[i]->SetReached(false);
    for (int i = 0; i < m_sourceCount; ++i)
    {
        if (m_pSources[i]->IsActive())
            MarkReachedFrom(m_pSources[i]);
    }
    for (int i = 0; i < m_viaDrainCount; ++i)
        m_pViaDrains[i]->SetActive(m_pViaDrains[i]->IsReached());
}
