#include "engine/core/signal/CSignalFlowMgr.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/signal/CSignalFlowComponent.h"

#include <wx/thread.h>

CSignalFlowMgr::CSignalFlowMgr(CModuleEnv* pEnv) : m_pEnv(pEnv) {}

CSignalFlowMgr::~CSignalFlowMgr() = default;

int CSignalFlowMgr::Register(CSignalFlowComponent* pComponent, int type)
{
    static const char* const kTypeNames[] = {nullptr, "SFC_TYPE_SOURCE", "SFC_TYPE_VIA", "SFC_TYPE_DRAIN"};
    if (pComponent == nullptr || type < SFC_TYPE_SOURCE || type > SFC_TYPE_DRAIN)
        return 0;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    m_pEnv->LogF(false, "CSignalFlowMgr::Register(%s)", kTypeNames[type]);
    List& list = type == SFC_TYPE_SOURCE ? m_sources : m_viaDrains;
    const int previous = list.GetCount();
    list.Add(pComponent);
    return previous;
}

void CSignalFlowMgr::Unregister(CSignalFlowComponent* pComponent)
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    const bool wasSource = m_sources.Remove(pComponent) > 0;
    const bool wasViaDrain = m_viaDrains.Remove(pComponent) > 0;
    if (!wasSource && !wasViaDrain)
        return;
    for (const List* pList : {&m_sources, &m_viaDrains})
    {
        for (CSignalFlowComponent* pOther : *pList)
        {
            if (pOther->GetOutputComponent() == pComponent)
                pOther->DisconnectOutput();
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
    for (CSignalFlowComponent* pViaDrain : m_viaDrains)
        pViaDrain->SetReached(false);
    // A source that another source's output leads to is marked as well; it must not stop the next walk.
    for (CSignalFlowComponent* pSource : m_sources)
        pSource->SetReached(false);
    for (CSignalFlowComponent* pSource : m_sources)
    {
        if (pSource->IsActive())
            MarkReachedFrom(pSource);
    }
    for (CSignalFlowComponent* pViaDrain : m_viaDrains)
        pViaDrain->SetActive(pViaDrain->IsReached());
}
