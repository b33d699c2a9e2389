/*
 * Takes one MIDI input through the states closed, open and started and passes on what it receives.
 * Open registers MidiInProc with this object as its instance; short messages then go straight to
 * CHostMidiSystem::Dispatch, while long messages and errors only raise a flag that TakeReport
 * picks up later. Open must succeed before Start can.
 */
#include "standalone/midi/CHostMidiInDevice.h"

#include "standalone/midi/CHostMidiSystem.h"

#include <algorithm>

std::vector<std::string> CHostMidiInDevice::GetDeviceNames()
{
    return MidiInGetDevNames();
}

CHostMidiInDevice::CHostMidiInDevice(int deviceId, std::string name)
    : m_deviceId(deviceId), m_name(std::move(name))
{
}

CHostMidiInDevice::~CHostMidiInDevice()
{
    Close();
}

int CHostMidiInDevice::CurrentId() const
{
    const std::vector<std::string> names = GetDeviceNames();
    // The remembered index is tried first to keep inputs of the same name apart: with the names A,
    // B, B and the index 2 the answer is 2, where the search alone would give 1.
    if (m_deviceId >= 0 && m_deviceId < static_cast<int>(names.size()) && names[m_deviceId] == m_name)
        return m_deviceId;
    const auto found = std::find(names.begin(), names.end(), m_name);
    return found != names.end() ? static_cast<int>(found - names.begin()) : -1;
}

bool CHostMidiInDevice::Open()
{
    if (m_state != kClosed)
        return true;
    // Inputs come and go: the one this device names may sit elsewhere in the list now, or be gone.
    const int id = CurrentId();
    // A failure leaves the state at kClosed, so Open can be tried again.
    if (id < 0 || MidiInOpen(&m_handle, id, &CHostMidiInDevice::MidiInProc, this) != kMidiInOk)
        return false;
    m_state = kOpen;
    return true;
}

bool CHostMidiInDevice::Start()
{
    if (m_state == kStarted)
        return true;
    if (m_state != kOpen || MidiInStart(m_handle) != kMidiInOk)
        return false;
    m_state = kStarted;
    return true;
}

bool CHostMidiInDevice::Stop()
{
    if (m_state == kOpen)
        return true;
    if (m_state != kStarted || MidiInStop(m_handle) != kMidiInOk)
        return false;
    m_state = kOpen;
    return true;
}

bool CHostMidiInDevice::Close()
{
    if (m_state == kClosed)
        return true;
    // The result is ignored on purpose of closing: even an input that refuses to stop ends up
    // closed, with its handle cleared.
    Stop();
    MidiInClose(m_handle);
    m_handle = nullptr;
    m_state = kClosed;
    return true;
}

bool CHostMidiInDevice::HasGone() const
{
    // The state is tested first because m_handle is null while the device is closed.
    return m_state != kClosed && MidiInIsGone(m_handle);
}

void CHostMidiInDevice::MidiInProc(void* instance, MidiInMessage message, std::uint32_t param1,
                                   std::uint32_t param2)
{
    auto* self = static_cast<CHostMidiInDevice*>(instance);
    switch (message)
    {
    case MidiInMessage::Data:
        // The record holds the time first, so the parameters swap places: param2 is the time
        // stamp, param1 the packed message.
        CHostMidiSystem::Dispatch(HostMidiRecord{param2, param1});
        return;
    case MidiInMessage::LongData:
        self->m_raised[kLongMessage].store(true, std::memory_order_release);
        return;
    case MidiInMessage::Error:
        self->m_raised[kMessageError].store(true, std::memory_order_release);
        return;
    }
}

bool CHostMidiInDevice::TakeReport(EReport report)
{
    // Each kind is reported once per object: nothing here clears m_raised or m_taken, so a second
    // error gives false, even after closing and reopening.
    if (m_taken[report] || !m_raised[report].load(std::memory_order_acquire))
        return false;
    m_taken[report] = true;
    return true;
}
