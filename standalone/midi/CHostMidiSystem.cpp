#include "standalone/midi/CHostMidiSystem.h"

#include "standalone/app/CHostConfiguration.h"
#include "standalone/app/CHostUi.h"
#include "standalone/proxy/CPluginProxy.h"

#include <algorithm>

namespace
{
// What the inputs' callbacks reach: null before the system exists and once it goes.
std::atomic<CHostMidiSystem*> g_pDispatchTarget{nullptr};
} // namespace

void CHostMidiSystem::Dispatch(const HostMidiRecord& record)
{
    CHostMidiSystem* system = g_pDispatchTarget.load();
    if (system != nullptr)
        system->DispatchMidiEvent(record);
}

std::vector<std::string> CHostMidiSystem::SplitNames(const std::string& setting)
{
    std::vector<std::string> pieces;
    std::string::size_type begin = 0;
    while (begin < setting.size())
    {
        std::string::size_type end = setting.find(';', begin);
        if (end == std::string::npos)
            end = setting.size();
        // No input is called "": a doubled ";" names nothing.
        if (end > begin)
            pieces.push_back(setting.substr(begin, end - begin));
        begin = end + 1;
    }
    return pieces;
}

CHostMidiSystem::CHostMidiSystem()
{
    const int count = MidiInGetNumDevs();
    for (int id = 0; id < count; ++id)
        m_devices.push_back(std::make_unique<CHostMidiInDevice>(id));
    g_pDispatchTarget = this;
}

CHostMidiSystem::~CHostMidiSystem()
{
    m_pProxy = nullptr;
    StopDevices();
    // Closing waits for each input's callback to end; none of them reaches this object afterwards.
    m_devices.clear();
    g_pDispatchTarget = nullptr;
}

void CHostMidiSystem::RefreshDevices()
{
    std::vector<std::unique_ptr<CHostMidiInDevice>> refreshed;
    const std::vector<std::string> names = CHostMidiInDevice::GetDeviceNames();
    for (size_t id = 0; id < names.size(); ++id)
    {
        // An open input keeps its device, so that it goes on playing while the dialog is open.
        const auto open = std::find_if(m_devices.begin(), m_devices.end(),
                                       [&](const std::unique_ptr<CHostMidiInDevice>& device)
                                       {
                                           return device != nullptr && device->GetName() == names[id] &&
                                                  device->GetState() != CHostMidiInDevice::kClosed;
                                       });
        if (open != m_devices.end())
            refreshed.push_back(std::move(*open));
        else
            refreshed.push_back(std::make_unique<CHostMidiInDevice>(static_cast<int>(id)));
    }
    // An input still open whose source has gone stays listed, ticked, so that it can be unticked.
    for (auto& device : m_devices)
        if (device != nullptr && device->GetState() != CHostMidiInDevice::kClosed)
            refreshed.push_back(std::move(device));
    m_devices.swap(refreshed);
}

CHostMidiInDevice* CHostMidiSystem::FindDevice(const std::string& name) const
{
    for (const auto& device : m_devices)
        if (device->GetName() == name)
            return device.get();
    return nullptr;
}

bool CHostMidiSystem::Start()
{
    const std::string setting =
        CHostConfiguration::GetInstance()->ReadText(CHostConfiguration::kMidiInputsKey);
    for (const std::string& name : SplitNames(setting))
    {
        CHostMidiInDevice* device = FindDevice(name);
        if (device == nullptr)
        {
            hostui::ShowBox("Midi input '" + name + "' not found", "Plugin Manager Error");
            continue;
        }
        if (device->Open())
            device->Start();
    }
    return true;
}

void CHostMidiSystem::SelectInputs(wxWindow* /*parent*/)
{
    CHostDialogSink* sink = hostui::GetDialogSink();
    if (sink == nullptr)
        return;
    RefreshDevices(); // sources started since the last look are offered too
    if (m_devices.empty())
    {
        hostui::ShowBox(kNoInputsText, kSelectionCaption);
        return;
    }
    std::vector<std::string> names;
    std::vector<int> selected;
    for (size_t i = 0; i < m_devices.size(); ++i)
    {
        names.push_back(m_devices[i]->GetName());
        if (m_devices[i]->GetState() != CHostMidiInDevice::kClosed)
            selected.push_back(static_cast<int>(i));
    }
    if (!sink->ChooseMany(kSelectionCaption, "Select MIDI input driver, multiple selection with Ctrl.", names,
                          selected))
        return;
    std::string setting;
    bool first = true;
    for (size_t i = 0; i < m_devices.size(); ++i)
    {
        CHostMidiInDevice& device = *m_devices[i];
        if (std::find(selected.begin(), selected.end(), static_cast<int>(i)) == selected.end())
        {
            device.Close();
            continue;
        }
        if (device.Open())
            device.Start();
        setting += (first ? "" : ";") + device.GetName();
        first = false;
    }
    CHostConfiguration::GetInstance()->WriteText(CHostConfiguration::kMidiInputsKey, setting);
}

void CHostMidiSystem::DispatchMidiEvent(const HostMidiRecord& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    CPluginProxy* proxy = m_pProxy.load();
    if (proxy != nullptr)
        proxy->AddMidiEvent(record);
}

void CHostMidiSystem::SetPluginProxy(CPluginProxy* proxy)
{
    // Under the lock: once this returns, no hand-over to the previous proxy is still running.
    std::lock_guard<std::mutex> guard(m_lock);
    m_pProxy = proxy;
}

void CHostMidiSystem::StopDevices()
{
    for (const auto& device : m_devices)
        if (device->GetState() != CHostMidiInDevice::kClosed)
            device->Stop();
}

void CHostMidiSystem::ShowDeviceReports()
{
    struct Box
    {
        CHostMidiInDevice::EReport report;
        const char* text;
        const char* caption;
    };
    static constexpr Box kBoxes[] = {
        {CHostMidiInDevice::kLongMessage, "Long midi messages (SysEx) not yet supported", "Unsupported"},
        {CHostMidiInDevice::kMessageError, "Error in normal midi message", "Midi device error"},
    };
    // Taken before any box is shown: a box runs a nested event loop, in which the inputs may change.
    std::vector<const Box*> due;
    for (const auto& device : m_devices)
        for (const Box& box : kBoxes)
            if (device->TakeReport(box.report))
                due.push_back(&box);
    for (const Box* box : due)
        hostui::ShowBox(box->text, box->caption);
}

void CHostMidiSystem::Stop()
{
    SetPluginProxy(nullptr);
    StopDevices();
}
