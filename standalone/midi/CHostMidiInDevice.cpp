#include "standalone/midi/CHostMidiInDevice.h"

#include "standalone/app/CHostUi.h"
#include "standalone/midi/CHostMidiSystem.h"

#include <algorithm>

std::vector<std::string> CHostMidiInDevice::GetDeviceNames()
{
    return MidiInGetDevNames();
}

CHostMidiInDevice::CHostMidiInDevice(int deviceId) : m_deviceId(deviceId)
{
    if (!MidiInGetDevName(deviceId, m_name))
        m_name = "unknown";
}

CHostMidiInDevice::CHostMidiInDevice(int deviceId, std::string name)
    : m_deviceId(deviceId), m_name(std::move(name))
{
}

CHostMidiInDevice::~CHostMidiInDevice()
{
    Close();
}

bool CHostMidiInDevice::Open()
{
    if (m_state != kClosed)
        return true;
    // Inputs come and go: the position of an older listing may hold another input by now, and this one may
    // have moved.
    const std::vector<std::string> names = MidiInGetDevNames();
    if (m_deviceId < 0 || m_deviceId >= static_cast<int>(names.size()) || names[m_deviceId] != m_name)
    {
        const auto found = std::find(names.begin(), names.end(), m_name);
        if (found == names.end())
            return false;
        m_deviceId = static_cast<int>(found - names.begin());
    }
    if (MidiInOpen(&m_handle, m_deviceId, &CHostMidiInDevice::MidiInProc, this) != kMidiInOk)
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
    Stop();
    MidiInClose(m_handle);
    m_handle = nullptr;
    m_state = kClosed;
    return true;
}

bool CHostMidiInDevice::HasGone() const
{
    return m_state != kClosed && MidiInIsGone(m_handle);
}

void CHostMidiInDevice::MidiInProc(void* /*instance*/, MidiInMessage message, std::uint32_t param1,
                                   std::uint32_t param2)
{
    if (message == MidiInMessage::Data)
    {
        CHostMidiSystem::Dispatch(HostMidiRecord{param2, param1});
        return;
    }
    // Never on this thread: a modal box would hold up the input until the user answers.
    hostui::PostBox(EHostBox::MidiUnsupported, "This midi message is not yet supported", "Unsupported");
}
