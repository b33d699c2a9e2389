#include "engine/core/events/vmEventSource.h"

#include "engine/core/events/vmEventListener.h"

vmEventSource::~vmEventSource() = default;

int vmEventSource::FindListener(const vmEventListener* pListener) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries[i].pListener == pListener)
            return static_cast<int>(i);
    }
    return -1;
}

int vmEventSource::AddListener(vmEventListener* pListener, int id)
{
    if (pListener == nullptr)
        return -1;
    const int position = FindListener(pListener);
    if (position >= 0)
        return position;
    m_entries.push_back(Entry{pListener, id});
    return 0;
}

int vmEventSource::RemoveListener(vmEventListener* pListener)
{
    const int position = FindListener(pListener);
    if (position < 0)
        return -1;
    const std::size_t removed = static_cast<std::size_t>(position);
    m_entries.erase(m_entries.begin() + position);

    // Every walk in progress indexes the entries; shift its cursor and end so that the entries behind the
    // removed one are neither skipped nor called twice.
    for (NotifyWalk* pWalk = m_pWalk; pWalk != nullptr; pWalk = pWalk->pOuter)
    {
        if (removed < pWalk->end)
            --pWalk->end;
        if (removed < pWalk->next)
            --pWalk->next;
    }
    return position;
}

int vmEventSource::Notify(int event, int value, void* sender)
{
    NotifyWalk walk{0, m_entries.size(), m_pWalk};
    m_pWalk = &walk;
    int handled = 0;
    while (walk.next < walk.end)
    {
        const Entry entry = m_entries[walk.next++];
        const int v = entry.id != -1 ? entry.id : value;
        if (entry.pListener->OnEvent(event, v, sender) == 1)
            ++handled;
    }
    m_pWalk = walk.pOuter;
    return handled;
}
