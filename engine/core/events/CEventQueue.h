#pragma once

#include "platform/vst/VstAbi.h"

#include <wx/thread.h>

#include <atomic>
#include <memory>

// A ring of 32-byte VST MIDI events. read == write means empty, so a queue of capacity n holds n - 1
// events. When full, a new event is refused and counted (the events already queued are kept).
//
// Two ways of use: Push and Pop for a queue that other threads fill and one thread empties (the editor's
// notes, GUI thread to audio thread): Push takes the queue's lock, which only serialises the filling
// threads, and Pop takes none, so the audio thread never waits; the Unlocked operations for a queue that
// only one thread touches (the listener's event ring on the audio thread). Nothing allocates after
// construction.
class CEventQueue
{
public:
    explicit CEventQueue(int capacity);
    virtual ~CEventQueue();

    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    // Push returns false when the queue is full; Pop copies the oldest event out and returns false when the
    // queue is empty.
    bool Push(const vst::VstMidiEvent& event);
    bool Pop(vst::VstMidiEvent& event);

    // Without the lock.
    bool PushUnlocked(const vst::VstMidiEvent& event);
    // The oldest event, or null when empty; DropFront removes it.
    vst::VstMidiEvent* Front();
    void DropFront();
    void Clear();
    // Calls action(event) on every queued event, oldest first.
    template <typename Action> void ForEach(Action action)
    {
        for (int i = m_read; i != m_write; i = Next(i))
            action(m_pEvents[i]);
    }
    // The newest queued event for which match(event) holds, or null.
    template <typename Match> vst::VstMidiEvent* FindNewest(Match match)
    {
        for (int i = m_write; i != m_read;)
        {
            i = i == 0 ? m_capacity - 1 : i - 1;
            if (match(m_pEvents[i]))
                return &m_pEvents[i];
        }
        return nullptr;
    }

    int GetCount() const;
    int GetFreeCount() const { return GetMaxEvents() - GetCount(); }
    bool IsEmpty() const { return m_read == m_write; }
    // The most events the queue holds at once (capacity - 1).
    int GetMaxEvents() const { return m_capacity - 1; }
    // Events refused because the queue was full, since construction.
    unsigned GetDroppedCount() const { return m_droppedCount; }

private:
    int Next(int index) const { return index + 1 >= m_capacity ? 0 : index + 1; }

    const int m_capacity;
    std::unique_ptr<vst::VstMidiEvent[]> m_pEvents;
    // Atomic for Push and Pop on two threads; the Unlocked operations use them from one thread.
    std::atomic<int> m_read{0};
    std::atomic<int> m_write{0};
    std::atomic<unsigned> m_droppedCount{0};
    wxCriticalSection m_lock;
};
