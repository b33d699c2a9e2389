#pragma once

#include "engine/core/services/vmListWalker.h"

#include <vector>

class vmEventListener;

// A list of event listeners in registration order, each with a registration id, and the fan-out of numbered
// events (engine/core/events/vmEventIds.h) to them. Used as a base or a member by anything that sends events
// (sample-rate record, synchronizer, program manager, windows and controls).
//
// The source does not own its listeners, and does not tell them when it dies. Lists change while objects
// are built and destroyed (and windows open and close); Notify runs on the thread that causes the event.
// There is no lock: a source and its listeners are used by one thread at a time.
//
// A listener may add or remove listeners (itself included) from inside its OnEvent, also on the source that
// is notifying: a removed listener is never called afterwards, no other listener is skipped, and listeners
// added during a Notify hear only later events.
class vmEventSource
{
public:
    vmEventSource() = default;
    ~vmEventSource();

    // Listeners register with a particular source, so a source is not copied.
    vmEventSource(const vmEventSource&) = delete;
    vmEventSource& operator=(const vmEventSource&) = delete;

    // Appends the listener with its id (-1: the listener receives each event's value) and returns 0. When it
    // is already registered, returns its position and keeps the first id. A null listener is refused (-1).
    int AddListener(vmEventListener* pListener, int id);

    // Removes the listener and its id; returns the position it had, or -1 when it was not registered.
    int RemoveListener(vmEventListener* pListener);

    // Calls every listener in registration order; returns how many answered 1.
    int Notify(int event, int value, void* sender);

    int GetListenerCount() const { return static_cast<int>(m_entries.size()); }
    int FindListener(const vmEventListener* pListener) const;

private:
    struct Entry
    {
        vmEventListener* pListener;
        int id;
    };

    // The list grows as listeners register (one per sample block, so its size follows the voices and
    // modules built); notifying allocates nothing.
    std::vector<Entry> m_entries;
    // The Notify calls in progress (they nest when a handler notifies the same source again).
    vmListWalker m_walker;
};
