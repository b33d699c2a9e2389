#pragma once

#include "engine/core/services/vmCompiler.h"

// The walks in progress over one indexed list, kept in step with removals, so that a callee may take
// entries out of the list it is being called from (itself or others) without the walk skipping or repeating
// anyone. A walk visits, in list order, every entry listed when it began and still listed when its turn
// comes; entries added during the walk are not visited (they hear the next one). Walks nest: a callee may
// walk the same list again.
//
// The list owns one walker and tells it of every removal (OnRemoved, with the index the entry had) and of
// Clear (OnCleared). Each walk lives on its caller's stack: nothing is allocated. The walks in progress are
// kept per thread: a list that two threads walk at once (a parameter's controls, notified from the audio
// thread and from the editor) gives each thread its own walks, and a removal adjusts the walks of the thread
// that removes, which are the ones its callee can be inside of.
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
        Cursor cursor{this, 0, count, t_pInnermost};
        Scope scope(cursor);
        while (cursor.next < cursor.end)
            visit(cursor.next++);
    }

    // The entry at index left the list; the entries behind it moved down one place.
    void OnRemoved(int index)
    {
        for (Cursor* pCursor = t_pInnermost; pCursor != nullptr; pCursor = pCursor->pOuter)
        {
            if (pCursor->pWalker != this)
                continue;
            if (index < pCursor->end)
                --pCursor->end;
            if (index < pCursor->next)
                --pCursor->next;
        }
    }

    // Every entry left: the walks in progress end after their current call.
    void OnCleared()
    {
        for (Cursor* pCursor = t_pInnermost; pCursor != nullptr; pCursor = pCursor->pOuter)
        {
            if (pCursor->pWalker == this)
                pCursor->next = pCursor->end = 0;
        }
    }

    // Whether the calling thread is inside a walk of this list.
    bool IsWalking() const
    {
        for (const Cursor* pCursor = t_pInnermost; pCursor != nullptr; pCursor = pCursor->pOuter)
        {
            if (pCursor->pWalker == this)
                return true;
        }
        return false;
    }

private:
    struct Cursor
    {
        const vmListWalker* pWalker;
        int next;
        int end;
        Cursor* pOuter;
    };

    // Pushes a walk's cursor on the calling thread's chain for the walk's lifetime.
    class Scope
    {
    public:
        explicit Scope(Cursor& cursor) : m_cursor(cursor) { t_pInnermost = &m_cursor; }
        ~Scope() { t_pInnermost = m_cursor.pOuter; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Cursor& m_cursor;
    };

    // The innermost walk in progress on this thread, over any list.
    // Initial-exec: walks run on the audio thread too (see VM_INITIAL_EXEC_TLS).
    VM_INITIAL_EXEC_TLS static inline thread_local Cursor* t_pInnermost = nullptr;
};
