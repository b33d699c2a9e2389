#pragma once
// One MIDI input of the system, by its name and its position in the list of inputs of the moment: closed ->
// open -> started -> open -> closed. Its callback hands every short message to the MIDI system; messages of
// other kinds are reported by a box on the main thread.

#include "platform/midi/MidiInFunctions.h"

#include <cstdint>
#include <string>
#include <vector>

// A short message as the engine proxy receives it: the time stamp in milliseconds since the input started,
// and the message packed status first (status | data1 << 8 | data2 << 16).
struct HostMidiRecord
{
    std::uint32_t time = 0;
    std::uint32_t data = 0;
};

class CHostMidiInDevice
{
public:
    enum EState
    {
        kClosed = 0,
        kOpen = 1,
        kStarted = 2,
    };

    // The names of the inputs present now, in the system's order.
    static std::vector<std::string> GetDeviceNames();

    explicit CHostMidiInDevice(int deviceId);
    // An input of a listing the caller made (saves listing again for each input).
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

private:
    int m_state = kClosed;
    int m_deviceId;
    std::string m_name;
    MidiInHandle m_handle = nullptr;
};
