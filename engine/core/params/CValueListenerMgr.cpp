#include "engine/core/params/CValueListenerMgr.h"

#include "engine/core/params/CValueListener.h"

bool CValueListenerMgr::AddValueListener(CValueListener* pListener, int id)
{
    return pListener != nullptr && m_listeners.Add(Entry{pListener, id});
}

void CValueListenerMgr::NotifyValueListeners(float value, int id) const
{
    // Listeners never leave (they live as long as the sender), so a plain walk is enough.
    for (const Entry& entry : m_listeners)
        entry.pListener->OnValue(entry.id < 0 ? id : entry.id, value);
}
