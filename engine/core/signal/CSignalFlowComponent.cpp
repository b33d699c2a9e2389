/*
 * Routes a module's mono and voice channels into one input of another component and passes its
 * on/off state to them. SetOutputTargets stores the list that SetOutputById searches; each channel
 * then gets its target node from TargetNode and its slot, block and gain from RouteChannel.
 * Routing changes end in the manager's UpdateActive, which follows the output components from the
 * active sources and calls SetActive back on vias and drains. The program lock is taken again
 * inside these nested calls, so it must be recursive.
 */
#include "engine/core/signal/CSignalFlowComponent.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/signal/CSignalFlowMgr.h"

#include <wx/thread.h>

CSignalFlowComponent::CSignalFlowComponent(CModuleEnv* pEnv, int type, const std::string& name)
    : CSignalFlowComponentChannel(pEnv, nullptr, kKindNone), m_type(type), m_name(name), m_pEnv(pEnv)
{
    // The base class gets a null parent, so the component does not list itself as a channel; it
    // starts as its own mono channel through the member's default.
    if (m_type != SFC_TYPE_NONE && m_pEnv->GetSignalFlowMgr() != nullptr)
        m_pEnv->GetSignalFlowMgr()->Register(this, m_type);
}

CSignalFlowComponent::~CSignalFlowComponent()
{
    if (m_pEnv->GetSignalFlowMgr() != nullptr)
        m_pEnv->GetSignalFlowMgr()->Unregister(this);
}

void CSignalFlowComponent::AddChannel(CSignalFlowComponentChannel* pChannel, bool mono)
{
    if (pChannel == nullptr)
        return;
    // A channel added to a component that is off must not render until the component is switched on.
    pChannel->m_active = m_active.load();
    // Only the on/off state is handed over here. The target list and route come from a later
    // SetOutputTargets or SetOutputById, so channels are added before those calls.
    if (mono)
        m_pMonoChannel = pChannel;
    else
        m_channels.Add(pChannel);
}

CSignalFlowComponentChannel* CSignalFlowComponent::GetChannel(int index) const
{
    return index >= 0 && index < m_channels.GetCount() ? m_channels[index] : nullptr;
}

void CSignalFlowComponent::SetOutputTargets(const COutputTargetList* pList)
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    m_pTargetList = pList;
    // The qualified name picks the base version, so the call cannot re-enter this method when the
    // mono channel is this component.
    m_pMonoChannel->COutputMgrStereo::SetOutputTargets(pList);
    for (CSignalFlowComponentChannel* pChannel : m_channels)
        pChannel->COutputMgrStereo::SetOutputTargets(pList);
}

CSignalFlowComponentChannel* CSignalFlowComponent::TargetNode(CSignalFlowComponent* pTarget, int index)
{
    // Voice 3 goes to channel 3 of a target with 16 voices, to the component itself if it has
    // none, and to null if it has only 2.
    if (index < 0 || pTarget->m_channels.IsEmpty())
        return pTarget;
    // A voice the target does not have is routed nowhere (into the channel's own block).
    return pTarget->GetChannel(index);
}

void CSignalFlowComponent::RouteChannel(CSignalFlowComponentChannel* pChannel,
                                        CSignalFlowComponentChannel* pNode, int input, float gain)
{
    // Slot and block are taken from the same node and input index, so they change together; a null
    // node clears both.
    pChannel->SetOutputSlot(pNode != nullptr ? pNode->GetInput(input) : nullptr);
    pChannel->SetOutputBlock(pNode != nullptr ? pNode->GetInputBlock(input) : nullptr);
    pChannel->SetGain(gain);
}

bool CSignalFlowComponent::SetOutputById(int id)
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    if (m_pTargetList == nullptr)
        return false;
    CSignalFlowComponent* pTarget = nullptr;
    int input = 0;
    float gain = 1.0f;
    bool routed = false;
    if (m_pTargetList->FindById(id, pTarget, input, gain))
    {
        if (pTarget == nullptr)
        {
            m_pEnv->LogF(false, "CSignalFlowComponent::SetOutputById(%d) output with this Id not found!!!",
                         id);
        }
        else
        {
            // An input the target does not have reaches nothing: the output is discarded.
            const bool validInput = pTarget->GetInput(input) != nullptr;
            // With a null output component the manager's walk stops here, so a discarded output
            // does not keep the target switched on.
            m_pOutputComponent = validInput ? pTarget : nullptr;
            RouteChannel(m_pMonoChannel, validInput ? TargetNode(pTarget, -1) : nullptr, input, gain);
            for (int i = 0; i < m_channels.GetCount(); ++i)
                RouteChannel(m_channels[i], validInput ? TargetNode(pTarget, i) : nullptr, input, gain);
            routed = true;
        }
    }
    UpdateActiveInManager();
    return routed;
}

void CSignalFlowComponent::DisconnectOutput()
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    // The manager's walk follows this pointer, so it must be cleared before the target is
    // destroyed.
    m_pOutputComponent = nullptr;
    RouteChannel(m_pMonoChannel, nullptr, 0, GetGain());
    for (CSignalFlowComponentChannel* pChannel : m_channels)
        RouteChannel(pChannel, nullptr, 0, pChannel->GetGain());
}

void CSignalFlowComponent::SetActive(bool active)
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    if (active == m_active)
        return;
    m_active = active;
    m_pMonoChannel->m_active = active;
    for (CSignalFlowComponentChannel* pChannel : m_channels)
        pChannel->m_active = active;
    OnActiveChanged(active);
    // UpdateActive itself calls SetActive on vias and drains; starting the walk only for sources
    // keeps that from recursing.
    if (m_type == SFC_TYPE_SOURCE)
        UpdateActiveInManager();
}

// Hook for derived classes, called under the program lock after the channels have switched, and
// only on a real change.
void CSignalFlowComponent::OnActiveChanged(bool) {}

void CSignalFlowComponent::UpdateActiveInManager()
{
    if (m_pEnv->GetSignalFlowMgr() != nullptr)
        m_pEnv->GetSignalFlowMgr()->UpdateActive();
}
