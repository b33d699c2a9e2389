#pragma once

// Receiver of numbered events (engine/core/events/vmEventIds.h) from a vmEventSource. The listener is not owned by
// the source: it must remove itself from every source before it dies. Called on whatever thread sends the
// event, so a handler only stores values or sets flags that the audio thread reads at block boundaries.
class vmEventListener
{
public:
    virtual ~vmEventListener() = default;

    // value is the event's value, or the listener's registration id when it registered with an id other
    // than -1. Returns 1 when the event was handled, else 0.
    virtual int OnEvent(int event, int value, void* sender);
};

inline int vmEventListener::OnEvent(int, int, void*)
{
    return 0;
}
