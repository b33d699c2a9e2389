#include "standalone/midi/CHostMidiSystem.h"

#include "standalone/host/CHostConfiguration.h"
#include "standalone/host/CHostMidiTarget.h"
#include "standalone/host/CHostUi.h"

#include <algorithm>
#include <thread>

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
    RefreshDevices();
    g_pDispatchTarget = this;
}

CHostMidiSystem::~CHostMidiSystem()
{
    m_pProxy = nullptr;
    StopDevices();
    // Closing waits for each input's callback to end; none of them reaches this object afterwards.
    m_devices.clear();
    g_pDispatchTarget = nullptr;
    MidiInReleaseSystems();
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
    for (const std::string& name : WantedNames())
    {
        CHostMidiInDevice* device = FindDevice(name);
        if (device == nullptr)
        {
            // Poll opens it should it appear later.
            hostui::ShowBox("Midi input '" + name + "' not found", "Plugin Manager Error");
            continue;
        }
        if (device->Open())
            device->Start();
    }
    return true;
}

std::vector<std::string> CHostMidiSystem::WantedNames()
{
    return SplitNames(CHostConfiguration::GetInstance()->ReadText(CHostConfiguration::kMidiInputsKey));
}

bool CHostMidiSystem::AnyWantedClosed() const
{
    for (const std::string& name : WantedNames())
    {
        const CHostMidiInDevice* device = FindDevice(name);
        if (device == nullptr || device->GetState() == CHostMidiInDevice::kClosed)
            return true;
    }
    return false;
}

void CHostMidiSystem::Poll()
{
    if (m_selecting)
        return;
    for (const auto& device : m_devices)
        if (device->HasGone())
            device->Close();
    if (!AnyWantedClosed())
        return;
    RefreshDevices();
    OpenAndStart(WantedNames());
}

void CHostMidiSystem::RefreshDevices()
{
    const std::vector<std::string> names = CHostMidiInDevice::GetDeviceNames();
    std::vector<std::unique_ptr<CHostMidiInDevice>> refreshed;
    for (size_t id = 0; id < names.size(); ++id)
    {
        // A device still listed keeps its object (its state: an open input goes on playing while the dialog
        // is open). The first of that name not taken yet: with two inputs of one name, each keeps its own.
        const auto kept = std::find_if(m_devices.begin(), m_devices.end(),
                                       [&](const std::unique_ptr<CHostMidiInDevice>& device)
                                       { return device != nullptr && device->GetName() == names[id]; });
        if (kept != m_devices.end())
        {
            (*kept)->SetDeviceId(static_cast<int>(id));
            refreshed.push_back(std::move(*kept));
        }
        else
            refreshed.push_back(std::make_unique<CHostMidiInDevice>(static_cast<int>(id), names[id]));
    }
    // An input still open whose source has gone stays listed, ticked, so that it can be unticked (until Poll
    // finds it gone and closes it). The closed rest are no longer listed.
    for (auto& device : m_devices)
        if (device != nullptr && device->GetState() != CHostMidiInDevice::kClosed)
            refreshed.push_back(std::move(device));
    m_devices.swap(refreshed);
}

void CHostMidiSystem::OpenAndStart(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (CHostMidiInDevice* device = FindDevice(name); device != nullptr && device->Open())
            device->Start();
}

void CHostMidiSystem::SelectInputs(wxWindow* /*parent*/)
{
    CHostDialogSink* sink = hostui::GetDialogSink();
    if (sink == nullptr || m_selecting)
        return;
    m_selecting = true;
    struct CSelectingEnds
    {
        bool& selecting;
        ~CSelectingEnds() { selecting = false; }
    } selectingEnds{m_selecting};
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
    m_handOvers.fetch_add(1, std::memory_order_seq_cst);
    if (CHostMidiTarget* proxy = m_pProxy.load(std::memory_order_seq_cst))
        proxy->AddMidiEvent(record);
    m_handOvers.fetch_sub(1, std::memory_order_release);
}

void CHostMidiSystem::SetPluginProxy(CHostMidiTarget* proxy)
{
    m_pProxy.store(proxy, std::memory_order_seq_cst);
    // Once no hand-over runs, none reaches the previous proxy any more: one that counts itself in later reads
    // the new pointer. Hand-overs are short and seldom overlap.
    while (m_handOvers.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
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
