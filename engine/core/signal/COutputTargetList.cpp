/*
 * Appends output entries and finds them by id, the earliest one winning where ids repeat.
 */
#include "engine/core/signal/COutputTargetList.h"

int COutputTargetList::Add(int id, CSignalFlowComponent* pTarget, int input, float gain)
{
    // Equals the new entry's index; a full list returns 20 and adds nothing.
    const int previous = m_entries.GetCount();
    m_entries.Add(Entry{id, pTarget, input, gain});
    return previous;
}

bool COutputTargetList::FindById(int id, CSignalFlowComponent*& pTarget, int& input, float& gain) const
{
    const Entry* pFound = nullptr;
    for (const Entry& entry : m_entries)
    {
        if (id < 0 || entry.id == id)
        {
            pFound = &entry;
            break;
        }
    }
    // On failure the caller's three variables keep their values.
    if (pFound == nullptr)
        return false;
    pTarget = pFound->pTarget;
    input = pFound->input;
    gain = pFound->gain;
    return true;
}
