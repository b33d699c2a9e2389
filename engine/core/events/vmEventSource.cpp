/*
 * Keeps listener and id pairs in a vector and hands a numbered event to each pair in turn. The
 * public calls take Guard() first, and AddListener and RemoveListener then call FindListener,
 * which takes it again, so the mutex has to be recursive. Notify walks by index through m_walker,
 * and RemoveListener reports to the same walker.
 */
#include "engine/core/events/vmEventSource.h"

#include "engine/core/events/vmEventListener.h"

vmEventSource::~vmEventSource() = default;

std::unique_lock<std::recursive_mutex> vmEventSource::Guard() const
{
    // The unshared case returns a guard that owns nothing, so callers are written the same way for
    // both kinds of source.
    return m_shared ? std::unique_lock<std::recursive_mutex>(m_lock)
                    : std::unique_lock<std::recursive_mutex>(m_lock, std::defer_lock);
}

int vmEventSource::GetListenerCount() const
{
    const auto guard = Guard();
    return static_cast<int>(m_entries.size());
}

int vmEventSource::FindListener(const vmEventListener* pListener) const
{
    const auto guard = Guard();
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
    const auto guard = Guard();
    const int position = FindListener(pListener);
    if (position >= 0)
        return position;
    m_entries.push_back(Entry{pListener, id});
    return 0;
}

int vmEventSource::RemoveListener(vmEventListener* pListener)
{
    const auto guard = Guard();
    const int position = FindListener(pListener);
    if (position < 0)
        return -1;
    m_entries.erase(m_entries.begin() + position);
    // Later entries have just moved down one place. Without this call a walk standing at index 2
    // would miss the entry that moved from 3 to 2.
    m_walker.OnRemoved(position);
    return position;
}

int vmEventSource::Notify(int event, int value, void* sender)
{
    int handled = 0;
    const auto guard = Guard();
    m_walker.Walk(static_cast<int>(m_entries.size()),
                  [&](int index)
                  {
                      // A copy, because a handler that adds a listener can make the vector move
                      // its storage.
                      const Entry entry = m_entries[index];
                      const int v = entry.id != -1 ? entry.id : value;
                      if (entry.pListener->OnEvent(event, v, sender) == 1)
                          ++handled;
                  });
    return handled;
}
