#pragma once

#include "engine/core/services/vmFixedList.h"

class CModuleEnv;
class CSignalFlowComponent;

// The registry of the signal-flow components of an instance, a service of the environment: up to 50
// sources and up to 50 vias and drains, in registration order. UpdateActive switches each via and drain on
// exactly when an active source's chain of outputs reaches it.
//
// Threads: components register while the plug-in builds its modules and leave when they are destroyed;
// UpdateActive runs from routing and on/off changes. All of it under the environment's program lock.
class CSignalFlowMgr
{
public:
    static constexpr int kMaxComponents = 50;

    explicit CSignalFlowMgr(CModuleEnv* pEnv);
    ~CSignalFlowMgr();

    CSignalFlowMgr(const CSignalFlowMgr&) = delete;
    CSignalFlowMgr& operator=(const CSignalFlowMgr&) = delete;

    // Logs the type; a source joins the sources, a via or drain the other list, each while fewer than 50
    // are listed; other types do nothing. Returns the count of the list before.
    int Register(CSignalFlowComponent* pComponent, int type);
    // A component going away leaves its list, and every component whose output led to it is routed into
    // its own blocks.
    void Unregister(CSignalFlowComponent* pComponent);
    void UpdateActive();

    int GetSourceCount() const { return m_sources.GetCount(); }
    int GetViaDrainCount() const { return m_viaDrains.GetCount(); }

private:
    using List = vmFixedList<CSignalFlowComponent*, kMaxComponents>;

    void MarkReachedFrom(CSignalFlowComponent* pSource);

    List m_viaDrains;
    List m_sources;
    CModuleEnv* m_pEnv;
};
