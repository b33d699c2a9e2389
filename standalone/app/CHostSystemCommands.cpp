/*
 * Forwards the System menu's commands to the audio and MIDI systems, fetching the instance at each
 * call instead of keeping a pointer.
 */
#include "standalone/app/CHostSystemCommands.h"

#include "standalone/audio/CHostAsioSystem.h"
#include "standalone/midi/CHostMidiSystem.h"

bool CHostSystemCommands::HasDriver()
{
    // Every state other than kNoDriver counts as having one.
    return CHostAsioSystem::GetInstance()->GetState() != CHostAsioSystem::kNoDriver;
}

void CHostSystemCommands::SelectDriver(wxWindow* parent)
{
    CHostAsioSystem::GetInstance()->SelectDriver(parent);
}

void CHostSystemCommands::OpenControlPanel()
{
    CHostAsioSystem::GetInstance()->OpenControlPanel();
}

void CHostSystemCommands::SelectMidiInputs(wxWindow* parent)
{
    CHostMidiSystem::GetInstance()->SelectInputs(parent);
}

void CHostSystemCommands::ShowMidiReports()
{
    // Without a MIDI system the command does nothing.
    if (CHostMidiSystem* midi = CHostMidiSystem::ExistingInstance())
        midi->ShowDeviceReports();
}
