#pragma once

#include "engine/core/services/vmListWalker.h"

// An ordered list of at most kCapacity values (pointers or small records), stored inline, so that nothing
// is allocated once the list exists: a value added to a full list is dropped and counted. ForEach walks the
// list so that a callee may take entries out of it meanwhile (see vmListWalker).
//
// Values are compared with ==. Not locked: its owner says which threads may change it.
template <typename T, int kCapacity> class vmFixedList
{
public:
    static_assert(kCapacity > 0, "a fixed list holds at least one value");
    static constexpr int kMaxCount = kCapacity;

    vmFixedList() = default;
    vmFixedList(const vmFixedList&) = default;
    vmFixedList& operator=(const vmFixedList& other)
    {
        if (this != &other)
        {
            Clear();
            for (int i = 0; i < other.m_count; ++i)
                m_items[i] = other.m_items[i];
            m_count = other.m_count;
            m_droppedCount = other.m_droppedCount;
        }
        return *this;
    }

    // Appends the value; false, and counted as dropped, when the list is full.
    bool Add(const T& value)
    {
        if (m_count >= kCapacity)
        {
            ++m_droppedCount;
            return false;
        }
        m_items[m_count++] = value;
        return true;
    }

    // Takes out the entry at index; the entries behind it keep their order. False for an invalid index.
    bool RemoveAt(int index)
    {
        // The count never exceeds the capacity; saying so keeps the compiler's bounds analysis quiet.
        if (index < 0 || index >= m_count || m_count > kCapacity)
            return false;
        for (int i = index + 1; i < m_count; ++i)
            m_items[i - 1] = m_items[i];
        m_items[--m_count] = T();
        m_walker.OnRemoved(index);
        return true;
    }

    // Takes out every entry equal to value; returns how many left.
    int Remove(const T& value)
    {
        int removed = 0;
        for (int i = m_count - 1; i >= 0; --i)
        {
            if (m_items[i] == value)
            {
                RemoveAt(i);
                ++removed;
            }
        }
        return removed;
    }

    void Clear()
    {
        for (int i = 0; i < m_count; ++i)
            m_items[i] = T();
        m_count = 0;
        m_walker.OnCleared();
    }

    // value may be of any type that compares with T (a pointer to const for a list of pointers).
    template <typename U> int IndexOf(const U& value) const
    {
        for (int i = 0; i < m_count; ++i)
        {
            if (m_items[i] == value)
                return i;
        }
        return -1;
    }
    template <typename U> bool Contains(const U& value) const { return IndexOf(value) >= 0; }

    // Calls fn(value) for every entry listed when the walk began that is still listed when its turn comes.
    // fn gets a copy: the slot may hold another entry once fn has taken its own out.
    template <typename Fn> void ForEach(Fn&& fn)
    {
        m_walker.Walk(m_count,
                      [&](int index)
                      {
                          const T value = m_items[index];
                          fn(value);
                      });
    }

    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    bool IsFull() const { return m_count >= kCapacity; }
    // Values refused because the list was full, since it was made.
    int GetDroppedCount() const { return m_droppedCount; }

    // index must be below GetCount().
    T& operator[](int index) { return m_items[index]; }
    const T& operator[](int index) const { return m_items[index]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

private:
    T m_items[kCapacity] = {};
    int m_count = 0;
    int m_droppedCount = 0;
    vmListWalker m_walker;
};
