#include "engine/core/events/CEventQueue.h"

#include <algorithm>

// Room for at least one event: read == write stands for "empty".
CEventQueue::CEventQueue(int capacity)
    : m_capacity(std::max(capacity, 2)), m_pEvents(std::make_unique<vst::VstMidiEvent[]>(m_capacity))
{
}

CEventQueue::~CEventQueue() = default;

bool CEventQueue::Push(const vst::VstMidiEvent& event)
{
    wxCriticalSectionLocker lock(m_lock);
    return PushUnlocked(event);
}

bool CEventQueue::Pop(vst::VstMidiEvent& event)
{
    wxCriticalSectionLocker lock(m_lock);
    const vst::VstMidiEvent* pFront = Front();
    if (pFront == nullptr)
        return false;
    event = *pFront;
    DropFront();
    return true;
}

bool CEventQueue::PushUnlocked(const vst::VstMidiEvent& event)
{
    const int next = Next(m_write);
    if (next == m_read)
    {
        ++m_droppedCount;
        return false;
    }
    m_pEvents[m_write] = event;
    m_write = next;
    return true;
}

vst::VstMidiEvent* CEventQueue::Front()
{
    return IsEmpty() ? nullptr : &m_pEvents[m_read];
}

void CEventQueue::DropFront()
{
    if (!IsEmpty())
        m_read = Next(m_read);
}

void CEventQueue::Clear()
{
    m_read = 0;
    m_write = 0;
}

int CEventQueue::GetCount() const
{
    return m_write >= m_read ? m_write - m_read : m_write + m_capacity - m_read;
}
