#pragma once

#include "engine/core/services/vmFixedList.h"

class CMidiControllable;

// An ordered list of up to 128 CMidiControllable objects, each at most once. Fixed size so that the audio
// thread walks it without touching the heap. Not locked: its owner decides which thread may change it (see
// CMidiEventListener and CMidiControllerEventDispatcher).
class CMidiControllableList
{
public:
    static constexpr int kCapacity = 128;

    // Moves the object to the end of the list (it is taken out first when already listed). Returns false,
    // and leaves it out, when 128 others are listed or the object is null.
    bool Add(CMidiControllable* pObject);
    // Takes out every occurrence of the object; the others keep their order.
    void Remove(CMidiControllable* pObject) { m_entries.Remove(pObject); }
    void Clear() { m_entries.Clear(); }
    bool Contains(const CMidiControllable* pObject) const { return m_entries.Contains(pObject); }

    int GetCount() const { return m_entries.GetCount(); }
    // The entry at index, or null past the end.
    CMidiControllable* Get(int index) const
    {
        return index >= 0 && index < m_entries.GetCount() ? m_entries[index] : nullptr;
    }

    // Calls fn(pObject) for every object listed when the walk began and still listed at its turn: a callee
    // may move objects in and out of the list meanwhile.
    template <typename Fn> void ForEach(Fn&& fn) { m_entries.ForEach(fn); }

private:
    vmFixedList<CMidiControllable*, kCapacity> m_entries;
};
