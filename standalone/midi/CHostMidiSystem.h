#pragma once
// The standalone program's MIDI inputs: one device per input present (in the system's order), the ones named
// in the setting "MIDI Input Devs" (names separated by ";") opened and started, a dialog to choose them, and
// every short message handed to the active engine proxy. Inputs come and go (a JACK MIDI source started
// later, a JACK server that went away and came back): Poll, once a second, closes the inputs that went away
// and opens the setting's inputs as soon as they are present, without a box.
//
// Threads: everything on the main thread except Dispatch, which the inputs' callbacks call (a JACK process
// thread among them): the hand-over takes no lock. The proxy pointer is atomic, and each hand-over counts
// itself in and out, so that the main thread can detach the proxy while messages arrive and know when no
// hand-over to it runs any more.

#include "standalone/app/CHostSingleton.h"
#include "standalone/midi/CHostMidiInDevice.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CPluginProxy;
class wxWindow;

class CHostMidiSystem : public CHostSingleton<CHostMidiSystem>
{
public:
    // An input's message to the singleton, when it exists (dropped otherwise).
    static void Dispatch(const HostMidiRecord& record);

    // The setting's pieces: "" gives none, a trailing ";" adds none, empty pieces between two are kept.
    static std::vector<std::string> SplitNames(const std::string& setting);

    CHostMidiSystem();
    virtual ~CHostMidiSystem();
    CHostMidiSystem(const CHostMidiSystem&) = delete;
    CHostMidiSystem& operator=(const CHostMidiSystem&) = delete;

    // Opens and starts the inputs of the setting; a name not present shows a box, the others still open.
    bool Start();
    // Main thread, once a second: an open input that went away is closed; when an input of the setting is
    // not open, the list is read again and the setting's inputs present are opened and started. Costs
    // nothing while every input of the setting is open and there.
    void Poll();
    void SelectInputs(wxWindow* parent);
    void DispatchMidiEvent(const HostMidiRecord& record);
    void SetPluginProxy(CPluginProxy* proxy);
    void StopDevices();
    // No message reaches the engine any more; the inputs are stopped (still open).
    void Stop();

    const std::vector<std::unique_ptr<CHostMidiInDevice>>& GetDevices() const { return m_devices; }

private:
    CHostMidiInDevice* FindDevice(const std::string& name) const;
    // The setting's names (empty ones left out).
    static std::vector<std::string> WantedNames();
    bool AnyWantedClosed() const;
    // The devices of a new listing; a device still listed keeps its object (and so its state), one no
    // longer listed is closed.
    void RefreshDevices();
    void OpenAndStart(const std::vector<std::string>& names);

    std::vector<std::unique_ptr<CHostMidiInDevice>> m_devices;
    // Set while the selection dialog is open: its choice refers to the list it showed, which Poll (run by the
    // dialog's own event loop) must leave alone.
    bool m_selecting = false;
    std::atomic<CPluginProxy*> m_pProxy{nullptr};
    std::atomic<int> m_handOvers{0}; // running now
};
