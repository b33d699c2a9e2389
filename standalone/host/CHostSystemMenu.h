#pragma once
// What the program's frame asks for through its menu "&System" and its timer: the audio driver, its control
// panel, the MIDI inputs and the boxes the MIDI inputs raised. The application answers it with the audio and
// MIDI systems (CHostSystemCommands) and hands it to the engine proxy, which gives it to the frame it builds.
//
// Main thread only.

class wxWindow;

class CHostSystemMenu
{
public:
    virtual ~CHostSystemMenu() = default;

    // False while no audio driver is loaded: the frame then asks for one before it is shown.
    virtual bool HasDriver() = 0;
    // The driver dialog, followed by a restart.
    virtual void SelectDriver(wxWindow* parent) = 0;
    virtual void OpenControlPanel() = 0;
    virtual void SelectMidiInputs(wxWindow* parent) = 0;
    // The box of each report a MIDI input raised since the last call (the frame's timer).
    virtual void ShowMidiReports() = 0;
};
