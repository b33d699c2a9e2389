#include "engine/core/signal/COutputTargetList.h"

int COutputTargetList::Add(int id, CSignalFlowComponent* pTarget, int input, float gain)
{
    const int previous = m_count;
    if (m_count >= kMaxEntries)
        return previous;
    m_ids[m_count] = id;
    m_pTargets[m_count] = pTarget;
    m_inputs[m_count] = input;
    m_gains[m_count] = gain;
    ++m_count;
    return previous;
}

bool COutputTargetList::FindById(int id, CSignalFlowComponent*& pTarget, int& input, float& gain) const
{
    int index = -1;
    if (id < 0)
        index = m_count > 0 ? 0 : -1;
    for (int i = 0; index < 0 && i < m_count; ++i)
    {
        if (m_ids[i] == id)
            index = i;
    }
    if (index < 0)
        return false;
    pTarget = m_pTargets[index];
    input = m_inputs[index];
    gain = m_gains[index];
    return true;
}
