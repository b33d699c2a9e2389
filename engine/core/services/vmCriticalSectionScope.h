#pragma once
// Enters a critical section, when given one, for its lifetime: for code that needs a lock in some uses and
// none in others (a scheduler without a guard, an oscillator's display channel that no block reads).

#include <wx/thread.h>

class vmCriticalSectionScope
{
public:
    explicit vmCriticalSectionScope(wxCriticalSection* pLock) : m_pLock(pLock)
    {
        if (m_pLock != nullptr)
            m_pLock->Enter();
    }
    ~vmCriticalSectionScope()
    {
        if (m_pLock != nullptr)
            m_pLock->Leave();
    }
    vmCriticalSectionScope(const vmCriticalSectionScope&) = delete;
    vmCriticalSectionScope& operator=(const vmCriticalSectionScope&) = delete;

private:
    wxCriticalSection* m_pLock;
};
