#pragma once
// The standalone program's MIDI inputs: one device per input present (in the system's order), listed at start
// and again whenever the dialog to choose them opens, the ones named in the setting "MIDI Input Devs" (names
// separated by ";") opened and started, a dialog to choose them, and every short message handed to the active
// engine proxy. Long (system-exclusive) messages and an input's errors are not passed on: ShowDeviceReports
// says so in a box, once per input and kind.
//
// Threads: everything on the main thread except Dispatch, which the inputs' callbacks call. The hand-over
// takes the system's lock and, inside the proxy, the proxy's lock, always in that order; the proxy pointer is
// atomic, so that the main thread can detach it while messages arrive.

#include "standalone/app/CHostSingleton.h"
#include "standalone/midi/CHostMidiInDevice.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CPluginProxy;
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
    // The inputs present now (inputs still open stay listed, ticked) in a choice dialog; a box when there
    // are none.
    void SelectInputs(wxWindow* parent);
    void DispatchMidiEvent(const HostMidiRecord& record);
    void SetPluginProxy(CPluginProxy* proxy);
    void StopDevices();
    // Shows the box of each report an input raised since the last call, unless that input showed it
    // before. The program's frame calls it on a timer.
    void ShowDeviceReports();
    // No message reaches the engine any more; the inputs are stopped (still open).
    void Stop();

    const std::vector<std::unique_ptr<CHostMidiInDevice>>& GetDevices() const { return m_devices; }

private:
    // The devices of the inputs present now; open ones are kept as they are.
    void RefreshDevices();
    CHostMidiInDevice* FindDevice(const std::string& name) const;

    std::vector<std::unique_ptr<CHostMidiInDevice>> m_devices;
    std::atomic<CPluginProxy*> m_pProxy{nullptr};
    std::mutex m_lock;
};
