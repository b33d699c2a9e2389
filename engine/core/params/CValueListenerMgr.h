#pragma once

#include "engine/core/services/vmFixedList.h"

class CValueListener;

// Fan-out of one float value to up to 32 CValueListener objects, in registration order. Base of CParameter,
// CBuddyConnector, CSmoothParam and the per-voice ADSR and LFO channels. The table is inline so that a
// notification on the audio thread touches no heap. Listeners are added while objects are built and are
// never removed: they live as long as the object that notifies them.
class CValueListenerMgr
{
public:
    static constexpr int kMaxValueListeners = 32;

    // Appends the listener with its id. Returns false (and stores nothing) for a null listener or when 32
    // are already registered.
    bool AddValueListener(CValueListener* pListener, int id);

    // Calls OnValue on every listener: with its own registration id, or with the caller's id for a listener
    // registered with a negative id.
    void NotifyValueListeners(float value, int id) const;

    int GetValueListenerCount() const { return m_listeners.GetCount(); }

private:
    struct Entry
    {
        CValueListener* pListener = nullptr;
        int id = 0;
        bool operator==(const Entry& other) const { return pListener == other.pListener && id == other.id; }
    };

    vmFixedList<Entry, kMaxValueListeners> m_listeners;
};
