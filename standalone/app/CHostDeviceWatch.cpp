/*
 * Polls the audio and MIDI systems from one repeating timer that runs from construction to
 * destruction.
 */
#include "standalone/app/CHostDeviceWatch.h"

#include "standalone/audio/CHostAsioSystem.h"
#include "standalone/midi/CHostMidiSystem.h"

CHostDeviceWatch::CHostDeviceWatch()
{
    Start(kIntervalMs);
}

CHostDeviceWatch::~CHostDeviceWatch()
{
    Stop();
}

void CHostDeviceWatch::Notify()
{
    // Null skips this poll only; MIDI still gets its turn.
    if (CHostAsioSystem* audio = CHostAsioSystem::ExistingInstance())
        audio->Poll();
    if (CHostMidiSystem* midi = CHostMidiSystem::ExistingInstance())
        midi->Poll();
}
