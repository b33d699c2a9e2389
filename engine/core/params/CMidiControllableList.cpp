/*
 * Keeps the entries packed at the front of a fixed array with null behind them.
 */
#include "engine/core/params/CMidiControllableList.h"

bool CMidiControllableList::Add(CMidiControllable* pObject)
{
    if (pObject == nullptr)
        return false;
    // Done before the capacity test, so an object already in a full list can still move to the
    // end.
    Remove(pObject);
    if (m_count >= kCapacity)
        return false;
    m_pEntries[m_count++] = pObject;
    // With 128 entries this writes index 128, the extra slot of the array.
    m_pEntries[m_count] = nullptr;
    return true;
}

void CMidiControllableList::Remove(CMidiControllable* pObject)
{
    int kept = 0;
    for (int i = 0; i < m_count; ++i)
    {
        if (m_pEntries[i] != pObject)
            m_pEntries[kept++] = m_pEntries[i];
    }
    // Runs up to the old count, clearing the slots left over after packing.
    for (int i = kept; i <= m_count; ++i)
        m_pEntries[i] = nullptr;
    m_count = kept;
}

void CMidiControllableList::Clear()
{
    for (int i = 0; i <= m_count; ++i)
        m_pEntries[i] = nullptr;
    m_count = 0;
}

bool CMidiControllableList::Contains(const CMidiControllable* pObject) const
{
    for (int i = 0; i < m_count; ++i)
    {
        if (m_pEntries[i] == pObject)
            return true;
    }
    return false;
}
