/*
 * Removes an object before adding it, so re-adding works even in a full list.
 */
#include "engine/core/events/CMidiControllableList.h"

bool CMidiControllableList::Add(CMidiControllable* pObject)
{
    if (pObject == nullptr)
        return false;
    m_entries.Remove(pObject);
    return m_entries.Add(pObject);
}
