#pragma once

// The walks in progress over one indexed list, kept in step with removals, so that a callee may take
// entries out of the list it is being called from (itself or others) without the walk skipping or repeating
// anyone. A walk visits, in list order, every entry listed when it began and still listed when its turn
// comes; entries added during the walk are not visited (they hear the next one). Walks nest: a callee may
// walk the same list again.
//
// The list owns one walker and tells it of every removal (OnRemoved, with the index the entry had) and of
// Clear (OnCleared). Each walk lives on its caller's stack: nothing is allocated. Not locked: it belongs to
// the thread that owns the list.
class vmListWalker
{
public:
    vmListWalker() = default;
    // A copy of a list is not being walked, whatever the original is doing.
    vmListWalker(const vmListWalker&) {}
    vmListWalker& operator=(const vmListWalker&) { return *this; }

    // Calls visit(index) for each entry of a list of count entries, with the entry's index at the moment of
    // the call.
    template <typename Visit> void Walk(int count, Visit&& visit)
    {
        Cursor cursor{0, count, m_pInnermost};
        Scope scope(*this, cursor);
        while (cursor.next < cursor.end)
            visit(cursor.next++);
    }

    // The entry at index left the list; the entries behind it moved down one place.
    void OnRemoved(int index)
    {
        for (Cursor* pCursor = m_pInnermost; pCursor != nullptr; pCursor = pCursor->pOuter)
        {
            if (index < pCursor->end)
                --pCursor->end;
            if (index < pCursor->next)
                --pCursor->next;
        }
    }

    // Every entry left: the walks in progress end after their current call.
    void OnCleared()
    {
        for (Cursor* pCursor = m_pInnermost; pCursor != nullptr; pCursor = pCursor->pOuter)
            pCursor->next = pCursor->end = 0;
    }

    bool IsWalking() const { return m_pInnermost != nullptr; }

private:
    struct Cursor
    {
        int next;
        int end;
        Cursor* pOuter;
    };

    // Pushes a walk's cursor for the walk's lifetime.
    class Scope
    {
    public:
        Scope(vmListWalker& walker, Cursor& cursor) : m_walker(walker), m_cursor(cursor)
        {
            m_walker.m_pInnermost = &m_cursor;
        }
        ~Scope() { m_walker.m_pInnermost = m_cursor.pOuter; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        vmListWalker& m_walker;
        Cursor& m_cursor;
    };

    Cursor* m_pInnermost = nullptr;
};
