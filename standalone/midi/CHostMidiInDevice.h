#pragma once
// One MIDI input of the system, by its name and its position in the latest list of inputs (found by its name
// when the list has changed since): closed -> open -> started -> open -> closed. Its callback hands every
// short message to the MIDI system. Long messages and errors only raise a flag of their kind (the callback
// may run on a real-time thread: no allocation, no lock); the MIDI system reads the flags on the main thread
// and shows each kind's box once per input.

#include "platform/midi/MidiInFunctions.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CHostMidiInDevice
{
public:
    enum EState
    {
        kClosed = 0,
        kOpen = 1,
        kStarted = 2,
    };

    // What an input reports to the user, each once.
    enum EReport
    {
        kLongMessage = 0, // system-exclusive messages, which the engine does not take
        kMessageError,    // broken or lost messages
        kReportCount
    };

    // The names of the inputs present now, in the system's order.
    static std::vector<std::string> GetDeviceNames();

    // The input of that name at that position of a listing the caller made.
    CHostMidiInDevice(int deviceId, std::string name);
    ~CHostMidiInDevice();
    CHostMidiInDevice(const CHostMidiInDevice&) = delete;
    CHostMidiInDevice& operator=(const CHostMidiInDevice&) = delete;

    // Opens the input of the device's name, at its position of the moment.
    bool Open();
    bool Start();
    bool Stop();
    bool Close();
    // True while open once the input can deliver nothing more (its source went away): it is to be closed.
    bool HasGone() const;

    int GetState() const { return m_state; }
    const std::string& GetName() const { return m_name; }
    // The input's position in a newer listing.
    void SetDeviceId(int deviceId) { m_deviceId = deviceId; }

    // The input's callback (the MIDI system's thread).
    static void MidiInProc(void* instance, MidiInMessage message, std::uint32_t param1, std::uint32_t param2);

    // Main thread: true the first time after the callback raised that report; never again for this input.
    bool TakeReport(EReport report);

private:
    // Where the input sits in the list now; -1 when it is gone.
    int CurrentId() const;

    int m_state = kClosed;
    int m_deviceId;
    std::string m_name;
    MidiInHandle m_handle = nullptr;
    std::array<std::atomic<bool>, kReportCount> m_raised{}; // written by the callback
    std::array<bool, kReportCount> m_taken{};               // main thread
};
