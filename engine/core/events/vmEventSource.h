#pragma once

#include "engine/core/services/vmListWalker.h"

#include <mutex>
#include <vector>

class vmEventListener;

// A list of event listeners in registration order, each with a registration id, and the fan-out of numbered
// events (engine/core/events/vmEventIds.h) to them. Used as a base or a member by anything that sends events
// (sample-rate record, synchronizer, program manager, windows and controls).
//
// The source does not own its listeners, and does not tell them when it dies. Lists change while objects
// are built and destroyed (and windows open and close); Notify runs on the thread that causes the event.
// Most sources are used by one thread at a time and take no lock, so that the audio thread may notify. A
// source made kShared (the program manager: a host thread announces program changes while the editor's
// thread adds and removes its fields) holds a lock of its own over every walk and every change of its list:
// a listener removed on one thread is not called afterwards by another, because the removal waits for a
// walk in progress to end. Its listeners must not wait from inside their call for a thread that may be
// changing the list.
//
// A listener may add or remove listeners (itself included) from inside its OnEvent, also on the source that
// is notifying: a removed listener is never called afterwards, no other listener is skipped, and listeners
// added during a Notify hear only later events.
class vmEventSource
{
public:
    enum class EThreads
    {
        kOneAtATime, // one thread at a time changes and notifies: no lock
        kShared      // one thread may change the list while another notifies
    };

    explicit vmEventSource(EThreads threads = EThreads::kOneAtATime) : m_shared(threads == EThreads::kShared)
    {
    }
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

    int GetListenerCount() const;
    int FindListener(const vmEventListener* pListener) const;

private:
    // Holds the source's lock when it is shared; recursive, since a listener may change the list or notify
    // again from inside its call.
    std::unique_lock<std::recursive_mutex> Guard() const;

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
    const bool m_shared;
    mutable std::recursive_mutex m_lock;
};
