#pragma once
// Once a second on the main thread: the audio system loads a driver it awaits, and the MIDI system closes the
// inputs that went away and opens the inputs of its setting that appeared (CHostAsioSystem::Poll,
// CHostMidiSystem::Poll). Devices do not say when they come back (a JACK server started again, a MIDI source
// started later); asking this seldom costs nothing. Owned by the application from the start of the systems
// to their stop.

#include <wx/timer.h>

class CHostDeviceWatch : public wxTimer
{
public:
    static constexpr int kIntervalMs = 1000;

    CHostDeviceWatch();
    ~CHostDeviceWatch() override;

    void Notify() override;
};
