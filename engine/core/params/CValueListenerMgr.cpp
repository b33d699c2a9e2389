#include "engine/core/params/CValueListenerMgr.h"

#include "engine/core/params/CValueListener.h"

bool CValueListenerMgr::AddValueListener(CValueListener* pListener, int id)
{
    if (pListener == nullptr || m_count >= kMaxValueListeners)
        return false;
    m_pListeners[m_count] = pListener;
    m_ids[m_count] = id;
    ++m_count;
    return true;
}

void CValueListenerMgr::NotifyValueListeners(float value, int id) const
{
    for (int i = 0; i < m_count; ++i)
        m_pListeners[i]->OnValue(m_ids[i] < 0 ? id : m_ids[i], value);
}
