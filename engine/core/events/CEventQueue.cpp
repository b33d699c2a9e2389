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

// The event is copied out before the read position moves on: from then on a filling thread may reuse it.
bool CEventQueue::Pop(vst::VstMidiEvent& event)
{
    const int read = m_read.load(std::memory_order_relaxed);
    if (read == m_write.load(std::memory_order_acquire))
        return false;
    event = m_pEvents[read];
    m_read.store(Next(read), std::memory_order_release);
    return true;
}

// The event is in place before the write position publishes it.
bool CEventQueue::PushUnlocked(const vst::VstMidiEvent& event)
{
    const int write = m_write.load(std::memory_order_relaxed);
    const int next = Next(write);
    if (next == m_read.load(std::memory_order_acquire))
    {
        ++m_droppedCount;
        return false;
    }
    m_pEvents[write] = event;
    m_write.store(next, std::memory_order_release);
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
