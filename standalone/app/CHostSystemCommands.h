#pragma once
// The frame's System menu answered by the process-wide audio and MIDI systems. The driver's commands and the
// MIDI inputs' dialog create their system when it does not exist yet; the MIDI reports never do, since the
// frame's timer may still fire while the program ends. Holds no state.
//
// Main thread only.

#include "standalone/host/CHostSystemMenu.h"

class CHostSystemCommands : public CHostSystemMenu
{
public:
    bool HasDriver() override;
    void SelectDriver(wxWindow* parent) override;
    void OpenControlPanel() override;
    void SelectMidiInputs(wxWindow* parent) override;
    void ShowMidiReports() override;
};
