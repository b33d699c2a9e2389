#pragma once

class CMidiControllable;

// An ordered list of up to 128 CMidiControllable objects, each at most once, with a null after the last
// entry. Fixed size so that the audio thread walks it without touching the heap. Not locked: its owner
// decides which thread may change it (see CMidiEventListener and CMidiControllerEventDispatcher).
class CMidiControllableList
{
public:
    static constexpr int kCapacity = 128;

    // Moves the object to the end of the list (it is taken out first when already listed). Returns false,
    // and leaves it out, when 128 others are listed or the object is null.
    bool Add(CMidiControllable* pObject);
    // Takes out every occurrence of the object; the others keep their order.
    void Remove(CMidiControllable* pObject);
    void Clear();
    bool Contains(const CMidiControllable* pObject) const;

    int GetCount() const { return m_count; }
    // The entry at index, or null past the end.
    CMidiControllable* Get(int index) const
    {
        return index >= 0 && index < m_count ? m_pEntries[index] : nullptr;
    }

private:
    CMidiControllable* m_pEntries[kCapacity + 1] = {};
    int m_count = 0;
};
