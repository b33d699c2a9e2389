#pragma once
// The standalone program's MIDI inputs: one device per input present (in the system's order), listed at start
// and again whenever the dialog to choose them opens, the ones named in the setting "MIDI Input Devs" (names
// separated by ";") opened and started, a dialog to choose them, and every short message handed to the active
// engine proxy. Long (system-exclusive) messages and an input's errors are not passed on: ShowDeviceReports
// says so in a box, once per input and kind. Inputs come and go (a JACK MIDI source started later, a JACK
// server that went away and came back): Poll, once a second, closes the inputs that went away and opens the
// setting's inputs as soon as they are present, without a box.
//
// Threads: everything on the main thread except Dispatch, which the inputs' callbacks call (a JACK process
// thread among them): the hand-over takes no lock. The proxy pointer is atomic, and each hand-over counts
// itself in and out, so that the main thread can detach the proxy while messages arrive and know when no
// hand-over to it runs any more.

#include "standalone/host/CHostSingleton.h"
#include "standalone/host/HostMidiRecord.h"
#include "standalone/midi/CHostMidiInDevice.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CHostMidiTarget;
class wxWindow;

class CHostMidiSystem : public CHostSingleton<CHostMidiSystem>
{
public:
    // An input's message to the singleton, when it exists (dropped otherwise).
    static void Dispatch(const HostMidiRecord& record);

    static constexpr const char* kSelectionCaption = "MIDI input selection";
    static constexpr const char* kNoInputsText =
        "No MIDI input is present. Start the MIDI source or connect the device, then open this dialog again.";

    // The setting's names: "" gives none, and so do a trailing ";" and the empty piece between two.
    static std::vector<std::string> SplitNames(const std::string& setting);

    CHostMidiSystem();
    virtual ~CHostMidiSystem();
    CHostMidiSystem(const CHostMidiSystem&) = delete;
    CHostMidiSystem& operator=(const CHostMidiSystem&) = delete;

    // Opens and starts the inputs of the setting; a name not present shows a box, the others still open.
    bool Start();
    // Main thread, once a second: an open input that went away is closed; when an input of the setting is
    // not open, the list is read again and the setting's inputs present are opened and started. Costs
    // nothing while every input of the setting is open and there. Leaves the list alone while the dialog
    // shows it.
    void Poll();
    // The inputs present now (inputs still open stay listed, ticked) in a choice dialog; a box when there
    // are none.
    void SelectInputs(wxWindow* parent);
    void DispatchMidiEvent(const HostMidiRecord& record);
    void SetPluginProxy(CHostMidiTarget* proxy);
    void StopDevices();
    // Shows the box of each report an input raised since the last call, unless that input showed it
    // before. The program's frame calls it on a timer.
    void ShowDeviceReports();
    // No message reaches the engine any more; the inputs are stopped (still open).
    void Stop();

    const std::vector<std::unique_ptr<CHostMidiInDevice>>& GetDevices() const { return m_devices; }

private:
    CHostMidiInDevice* FindDevice(const std::string& name) const;
    // The setting's names.
    static std::vector<std::string> WantedNames();
    bool AnyWantedClosed() const;
    // The devices of a new listing; a device still listed keeps its object (and so its state), an open one
    // no longer listed stays, a closed one no longer listed goes.
    void RefreshDevices();
    void OpenAndStart(const std::vector<std::string>& names);

    std::vector<std::unique_ptr<CHostMidiInDevice>> m_devices;
    // Set while the selection dialog is open: its choice refers to the list it showed, which Poll (run by the
    // dialog's own event loop) must leave alone.
    bool m_selecting = false;
    std::atomic<CHostMidiTarget*> m_pProxy{nullptr};
    std::atomic<int> m_handOvers{0}; // running now
};
