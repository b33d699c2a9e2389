/*
 * Resolves the first entry of the target list into an output slot and block, with the node's own
 * members standing in for null.
 */
#include "engine/core/signal/COutputMgrStereo.h"

#include "engine/core/signal/CSignalFlowComponent.h"

COutputMgrStereo::COutputMgrStereo(CModuleEnv* pEnv, const COutputTargetList* pList)
    : m_pOutputSlot(&m_defaultTarget), m_ownBlock(pEnv), m_pOutputBlock(&m_ownBlock)
{
    // During construction the virtual setters called from here are this class's own, not a derived
    // class's overrides.
    SetOutputTargets(pList);
}

COutputMgrStereo::~COutputMgrStereo() = default;

void COutputMgrStereo::SetOutputSlot(COutputTarget* pSlot)
{
    m_pOutputSlot = pSlot != nullptr ? pSlot : &m_defaultTarget;
}

void COutputMgrStereo::SetOutputBlock(vmSampleBlock* pBlock)
{
    m_pOutputBlock = pBlock != nullptr ? pBlock : &m_ownBlock;
}

void COutputMgrStereo::SetOutputTargets(const COutputTargetList* pList)
{
    if (pList != nullptr)
        m_targets.Copy(*pList);
    if (m_targets.GetName().empty())
        m_targets.SetName(COutputTargetList::kDefaultName);

    // An empty list gives a null target and input -1; the null checks below keep that -1 from
    // being used.
    CSignalFlowComponent* pTarget = m_targets.GetTarget(0);
    const int input = m_targets.GetInput(0);
    SetOutputSlot(pTarget != nullptr ? pTarget->GetInput(input) : nullptr);
    SetOutputBlock(pTarget != nullptr ? pTarget->GetInputBlock(input) : nullptr);
}
