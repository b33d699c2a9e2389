/*
 * Carries a driver from its name to running audio and back, with m_state recording how far it has
 * come. Starting loads and initialises the driver, reads its channels, block size and rate,
 * creates the buffers, then makes the audio thread before the driver runs; stopping undoes this in
 * reverse. While it runs, a driver callback signals the audio thread, which has the engine render
 * a block, converts it into the driver's buffer half and advances the time. Reset requests are
 * posted to the main thread and rebuild the buffers there. The channel lists are shared with the
 * audio thread, so they change only while that thread does not exist.
 */
#include "standalone/audio/CHostAsioSystem.h"

#include "platform/audio/AsioFunctions.h"
#include "platform/audio/vmSampleConversion.h"
#include "standalone/audio/CHostAsioSystemThread.h"
#include "standalone/host/CHostAudioSource.h"
#include "standalone/host/CHostConfiguration.h"
#include "standalone/host/CHostUi.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace
{
// The instance the driver's callbacks and posted work reach; null once it is gone, so that work posted
// before the exit finds nothing to do.
std::atomic<CHostAsioSystem*> g_pCallbackTarget{nullptr};

constexpr double kFallbackRateHz = 44100.0;
constexpr double kHighestRateHz = 96000.0;
// The engine's rates up to kHighestRateHz; any other is treated as out of range.
constexpr std::array<double, 5> kEngineRates = {32000.0, 44100.0, 48000.0, 88200.0, 96000.0};

std::string FormatWithName(const char* format, const std::string& name)
{
    // A text longer than the buffer is cut at 255 characters, still terminated.
    char text[256];
    std::snprintf(text, sizeof(text), format, name.c_str());
    return text;
}
} // namespace

CHostAsioSystem::CHostAsioSystem()
{
    // The callback table is a member because the driver is given its address when the buffers are
    // created and calls through it until they are disposed of.
    MakeProcessWide();
    m_callbacks.bufferSwitch = &CHostAsioSystem::BufferSwitch;
    m_callbacks.sampleRateDidChange = &CHostAsioSystem::SampleRateDidChange;
    m_callbacks.asioMessage = &CHostAsioSystem::AsioMessage;
    m_callbacks.bufferSwitchTimeInfo = &CHostAsioSystem::BufferSwitchTimeInfo;
    ClearDriverState();
    g_pCallbackTarget = this;
    CHostTimeInfo::SetCurrent(&m_timeInfo);
}

CHostAsioSystem::~CHostAsioSystem()
{
    // The driver stops first, while the objects its callbacks reach still exist; only then are the
    // time information and the callback target withdrawn.
    Stop(0);
    CHostTimeInfo::SetCurrent(nullptr);
    g_pCallbackTarget = nullptr;
}

bool CHostAsioSystem::IsEngineRate(double rateHz)
{
    // The comparison is exact: 48000.0 passes, 47999.9 does not.
    return std::find(kEngineRates.begin(), kEngineRates.end(), rateHz) != kEngineRates.end();
}

std::vector<std::string> CHostAsioSystem::DriverNames() const
{
    std::vector<std::string> names;
    char name[asio::kDriverNameSize] = {};
    // A driver whose name cannot be read is left out, so a position in this list need not be the
    // driver's own number.
    for (int i = 0; i < asioGetNumDev(); ++i)
        if (asioGetDriverName(i, name, sizeof(name)) == 0)
            names.emplace_back(name);
    return names;
}

std::string CHostAsioSystem::CurrentDriverName() const
{
    char name[asio::kDriverNameSize] = {};
    return getCurrentDriverName(name) ? std::string(name) : std::string();
}

void CHostAsioSystem::ShowFailure(const char* format, const std::string& name) const
{
    const std::string reason = DriverReason();
    hostui::ShowBox(FormatWithName(format, name) + (reason.empty() ? "" : "\n" + reason), "Error");
}

// A loaded driver tells why its last call failed; one that refused its init was unloaded, and told it then.
std::string CHostAsioSystem::DriverReason() const
{
    // With no driver loaded, the message left by the last init is used, except the one text that
    // means there was no error. The last byte is set to zero so that the text ends whatever was
    // written.
    char reason[asio::kErrorMessageSize] = {};
    if (CAsioDriver* driver = CurrentDriver())
        driver->getErrorMessage(reason);
    else if (std::strcmp(m_driverInfo.errorMessage, "No ASIO Driver Error") != 0)
        std::memcpy(reason, m_driverInfo.errorMessage, sizeof(reason));
    reason[sizeof(reason) - 1] = '\0';
    return reason;
}

bool CHostAsioSystem::IsDriverName(const std::string& name) const
{
    const std::vector<std::string> names = DriverNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

long CHostAsioSystem::Start()
{
    // The steps are separate tests rather than a switch, so that one call passes through all that
    // remain: from kDriverLoaded it skips loading, creates the buffers and starts. When already
    // running it only stores the name again.
    if (m_state == kNoDriver)
    {
        const std::string name =
            CHostConfiguration::GetInstance()->ReadText(CHostConfiguration::kDriverNameKey);
        if (name.empty())
            return asio::ASE_NotPresent; // the editor frame offers the driver dialog
        const long result = LoadDriver(name);
        if (result != asio::ASE_OK)
        {
            ShowFailure("ASIO driver '%s' cannot be loaded", name);
            // Its device may come later (a JACK server started after the program).
            if (IsDriverName(name))
                m_awaitedDriver = name;
            return result;
        }
        m_state = kDriverLoaded;
    }
    if (m_state == kDriverLoaded)
    {
        long result = QueryDriverSetup();
        if (result == asio::ASE_OK)
            result = CreateBuffers();
        if (result != asio::ASE_OK)
        {
            ShowFailure("ASIO system for driver '%s' cannot be initialized", CurrentDriverName());
            return result;
        }
        m_state = kBuffersCreated;
    }
    if (m_state == kBuffersCreated)
    {
        const long result = StartAudioThread();
        if (result != asio::ASE_OK)
            return result;
        m_state = kRunning;
    }
    // The name is stored only once the driver runs, so a choice that fails on the way does not
    // replace the configured driver.
    CHostConfiguration::GetInstance()->WriteText(CHostConfiguration::kDriverNameKey, CurrentDriverName());
    return asio::ASE_OK;
}

long CHostAsioSystem::StartAudioThread()
{
    m_blockCount = 0;
    // The thread must exist before the driver starts, since BufferSwitch drops a half that arrives
    // while there is none.
    m_pThread = CHostAsioSystemThread::Create(*this);
    if (m_pThread == nullptr)
    {
        ShowFailure("ASIO thread for driver '%s' cannot be started", CurrentDriverName());
        return asio::ASE_NoMemory;
    }
    const long result = ASIOStart();
    if (result != asio::ASE_OK)
    {
        // The thread goes at once: left waiting, it would outlive the driver it was made for.
        m_pThread.reset();
        ShowFailure("ASIO processing for driver '%s' cannot be started", CurrentDriverName());
    }
    return result;
}

long CHostAsioSystem::Stop(int level)
{
    long result = asio::ASE_OK;
    // Each step below tests the state the step before it has left, so Stop(0) on a running driver
    // goes 3, 2, 1, 0 in one call, while Stop(2) ends at 2. Steps above the current state are
    // skipped, which makes a repeated call harmless. The state is lowered even when a driver call
    // fails, and the result is that of the last step taken.
    if (level < 0 || level > 2)
        return result;
    if (m_state == kRunning)
    {
        // No callback runs once the driver has stopped: the thread can go.
        result = ASIOStop();
        m_pThread.reset();
        m_state = kBuffersCreated;
    }
    if (level <= 1 && m_state == kBuffersCreated)
    {
        result = DisposeBuffers();
        ClearDriverState();
        m_state = kDriverLoaded;
    }
    if (level == 0 && m_state == kDriverLoaded)
    {
        result = ASIOExit();
        removeCurrentDriver();
        m_state = kNoDriver;
    }
    if (level == 0)
        m_awaitedDriver.clear(); // whoever stops everything chooses what comes next
    return result;
}

long CHostAsioSystem::LoadDriver(const std::string& name)
{
    // Cleared before loading, so that a load that fails at once cannot show the message of an
    // earlier driver. The method leaves m_state alone: the caller sets kDriverLoaded after
    // success, and after a failed init the driver is unloaded, which matches kNoDriver.
    m_driverInfo = asio::ASIODriverInfo{};
    if (!loadDriver(name.c_str()))
        return asio::ASE_HWMalfunction;
    // The settings chosen in its panel, stored under its name: its device opens with them. A reset keeps the
    // driver loaded; the panel hands it a later choice itself (ApplyDriverSettings).
    CurrentDriver()->ApplySettings(CHostConfiguration::GetInstance()->ReadGroup(CurrentDriverName()));
    return InitDriver();
}

// ASIOInit unloads a driver that refuses.
long CHostAsioSystem::InitDriver()
{
    m_driverInfo = asio::ASIODriverInfo{};
    m_driverInfo.asioVersion = 2;
    return ASIOInit(&m_driverInfo);
}

void CHostAsioSystem::ResetDriver()
{
    if (m_state == kNoDriver)
        return;
    // The name is read first because a refused init unloads the driver, and with it the name
    // needed to await it.
    const std::string name = CurrentDriverName();
    // Level 1 disposes of the buffers but keeps the driver loaded, and does not touch the awaited
    // name as level 0 would.
    Stop(1);
    if (InitDriver() != asio::ASE_OK)
    {
        m_state = kNoDriver;
        m_awaitedDriver = name;
        std::fprintf(stderr, "VirmolSolo: the driver '%s' went away (%s); it plays again when it is back\n",
                     name.c_str(), DriverReason().c_str());
        return;
    }
    Start();
}

void CHostAsioSystem::Poll()
{
    // Does nothing unless a driver is awaited and none is loaded, so it costs little to call on
    // every tick.
    if (m_awaitedDriver.empty() || m_state != kNoDriver)
        return;
    if (LoadDriver(m_awaitedDriver) != asio::ASE_OK)
        return; // still away: no box until it is back
    std::fprintf(stderr, "VirmolSolo: the driver '%s' is back\n", m_awaitedDriver.c_str());
    // The wait ends before the start: if the buffers then fail, Start shows its box once and the
    // driver stays loaded instead of being tried again every second.
    m_awaitedDriver.clear();
    m_state = kDriverLoaded;
    Start();
}

long CHostAsioSystem::QueryDriverSetup()
{
    long result = ASIOGetChannels(&m_numInputs, &m_numOutputs);
    // Tested before the result, so a driver without outputs is reported as not present whatever
    // the call returned.
    if (m_numOutputs <= 0)
        return asio::ASE_NotPresent;
    if (result != asio::ASE_OK)
        return result;
    result = ASIOGetBufferSize(&m_minSize, &m_maxSize, &m_preferredSize, &m_granularity);
    if (result != asio::ASE_OK)
        return result;
    // The preferred size becomes the block size and the length of each work buffer, so it has to
    // be positive.
    if (m_preferredSize <= 0)
        return asio::ASE_InvalidMode;
    double rate = 0.0;
    result = ASIOGetSampleRate(&rate);
    if (result != asio::ASE_OK)
        return result;
    // A device at 192000 Hz, for example, is switched to 44100 if it can run there, and otherwise
    // refused. The rate is read back after the switch, so that the stored value is the driver's
    // own.
    if (!IsEngineRate(rate))
    {
        if (ASIOCanSampleRate(kFallbackRateHz) != asio::ASE_OK)
            return asio::ASE_InvalidMode;
        result = ASIOSetSampleRate(kFallbackRateHz);
        if (result == asio::ASE_OK)
            result = ASIOGetSampleRate(&rate);
        if (result != asio::ASE_OK)
            return result;
    }
    m_sampleRate = rate;
    // This first call is a probe: the answer tells whether the driver wants to be told when a
    // block is finished, and RenderBlock makes the call only then.
    m_outputReady = ASIOOutputReady() == asio::ASE_OK;
    return asio::ASE_OK;
}

long CHostAsioSystem::CreateBuffers()
{
    // Inputs come first, then outputs, each numbered from zero: with two inputs and two outputs,
    // entry 3 is output channel 1. The channel lists must be empty on entry, because the loop
    // below appends to them.
    std::vector<asio::ASIOBufferInfo> infos(static_cast<size_t>(m_numInputs + m_numOutputs));
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const bool isInput = static_cast<long>(i) < m_numInputs;
        infos[i].isInput = isInput ? asio::ASIOTrue : asio::ASIOFalse;
        infos[i].channelNum = isInput ? static_cast<long>(i) : static_cast<long>(i) - m_numInputs;
    }
    m_blockSize = m_preferredSize;
    long result = ASIOCreateBuffers(infos.data(), static_cast<long>(infos.size()), m_blockSize, &m_callbacks);
    for (size_t i = 0; result == asio::ASE_OK && i < infos.size(); ++i)
    {
        asio::ASIOChannelInfo info;
        info.channel = infos[i].channelNum;
        info.isInput = infos[i].isInput;
        result = ASIOGetChannelInfo(&info);
        Channel channel;
        channel.number = info.channel;
        channel.isInput = info.isInput != asio::ASIOFalse;
        channel.isActive = info.isActive != asio::ASIOFalse;
        channel.halves[0] = infos[i].buffers[0];
        channel.halves[1] = infos[i].buffers[1];
        channel.work.assign(static_cast<size_t>(m_blockSize), 0.0f);
        channel.group = info.channelGroup;
        channel.type = info.type;
        channel.name = info.name;
        (channel.isInput ? m_inputs : m_outputs).push_back(std::move(channel));
    }
    if (result == asio::ASE_OK)
        result = ASIOGetLatencies(&m_inputLatency, &m_outputLatency);
    if (result != asio::ASE_OK)
    {
        // A failure at any channel undoes the whole step, so that a later Start does not append to
        // a half-filled list.
        m_inputs.clear();
        m_outputs.clear();
        ASIODisposeBuffers();
    }
    return result;
}

long CHostAsioSystem::DisposeBuffers()
{
    // The channels hold pointers into the driver's buffers, so they are dropped before the driver
    // frees those.
    m_inputs.clear();
    m_outputs.clear();
    return ASIODisposeBuffers();
}

void CHostAsioSystem::ClearDriverState()
{
    // Must not run while the audio thread exists, since RenderBlock walks the output list without
    // a lock.
    m_sampleRate = 0.0;
    m_driverInfo = asio::ASIODriverInfo{};
    m_numInputs = m_numOutputs = 0;
    m_minSize = m_maxSize = m_preferredSize = m_granularity = 0;
    m_blockSize = 0;
    m_inputLatency = m_outputLatency = 0;
    m_outputReady = false;
    m_inputs.clear();
    m_outputs.clear();
}

void CHostAsioSystem::SetPluginProxy(CHostAudioSource* proxy)
{
    m_pProxy = proxy;
    // A new proxy has not heard the rate yet, even when the driver's rate is unchanged.
    m_rateChanged = true;
}

void CHostAsioSystem::SelectDriver(wxWindow* /*parent*/)
{
    CHostDialogSink* sink = hostui::GetDialogSink();
    const std::vector<std::string> names = DriverNames();
    if (sink == nullptr || names.empty())
        return;
    // Read before Stop(0) unloads the driver. If the current name is empty or no longer listed,
    // the first entry is preselected.
    const std::string current = CurrentDriverName();
    const auto found = std::find(names.begin(), names.end(), current);
    const int preselected = found == names.end() ? 0 : static_cast<int>(found - names.begin());
    int choice = -1;
    if (!sink->ChooseOne("ASIO driver selection", "Select ASIO driver", names, preselected, choice) ||
        choice < 0 || choice >= static_cast<int>(names.size()))
        return;
    const std::string& chosen = names[static_cast<size_t>(choice)];
    // Picking the loaded driver again changes nothing, so playing audio is not interrupted. With
    // no driver loaded, the same pick goes on and tries to load it.
    if (chosen == current && m_state != kNoDriver)
        return;
    Stop(0);
    // After a successful load Start continues from kDriverLoaded; after a failed one the state is
    // still kNoDriver, so Start reads the configured name, which the failed choice has not
    // overwritten.
    if (LoadDriver(chosen) == asio::ASE_OK)
        m_state = kDriverLoaded;
    else
        ShowFailure("ASIO driver '%s' cannot be loaded", chosen); // then the configured driver again
    Start();
}

void CHostAsioSystem::OpenControlPanel()
{
    if (CurrentDriver() == nullptr)
    {
        // Stop(0) also ends any waiting for a driver, so this attempt reports its failure in a box
        // where Poll would stay silent.
        Stop(0);
        Start();
        return;
    }
    CHostDialogSink* sink = hostui::GetDialogSink();
    if (sink == nullptr)
        return;
    const std::string name = CurrentDriverName();
    DriverPanel panel = CurrentDriver()->GetPanel();
    // The settings are compared before and after the dialog, so that OK without a change neither
    // writes the file nor causes a reset.
    const DriverSettings shown = driverpanel::SettingsOf(panel);
    if (!sink->EditDriverPanel(name + " control panel", panel))
        return;
    const DriverSettings chosen = driverpanel::SettingsOf(panel);
    if (chosen != shown)
        ApplyDriverSettings(name, chosen);
}

void CHostAsioSystem::ApplyDriverSettings(const std::string& driverName, const DriverSettings& settings)
{
    // Stored first, so that the choice is kept and used at the next load even if the driver has
    // gone by now.
    CHostConfiguration::GetInstance()->WriteGroup(driverName, settings);
    // The dialog's loop may have run a restart meanwhile: the settings go to the driver loaded now.
    if (CurrentDriver() == nullptr || CurrentDriverName() != driverName)
        return;
    CurrentDriver()->ApplySettings(settings); // with buffers, the driver asks for the reset
    if (m_state < kBuffersCreated)
    {
        // Without buffers it asks for nothing: the start that failed is tried again with the settings.
        Stop(0);
        Start();
    }
}

void CHostAsioSystem::RestartOnMainThread()
{
    // Requests that arrive while one is waiting are merged: three in a row cause one reset. The
    // flag is cleared before the reset runs, so a request made during it is posted anew and not
    // lost.
    if (m_restartPending.exchange(true))
        return;
    hostui::PostToMainThread(
        []
        {
            CHostAsioSystem* self = g_pCallbackTarget.load();
            if (self == nullptr)
                return;
            self->m_restartPending = false;
            self->ResetDriver();
        });
}

void CHostAsioSystem::BufferSwitch(long half, asio::ASIOBool /*directProcess*/)
{
    CHostAsioSystem* self = g_pCallbackTarget.load();
    if (self != nullptr && self->m_pThread != nullptr)
        self->m_pThread->Signal(half);
}

asio::ASIOTime* CHostAsioSystem::BufferSwitchTimeInfo(asio::ASIOTime* time, long half,
                                                      asio::ASIOBool directProcess)
{
    BufferSwitch(half, directProcess);
    return time;
}

void CHostAsioSystem::SampleRateDidChange(asio::ASIOSampleRate rate)
{
    CHostAsioSystem* self = g_pCallbackTarget.load();
    if (self == nullptr)
        return;
    // A report of the rate already in force restarts nothing, but the engine is still told it
    // again. A different rate is stored at once and the buffers are rebuilt for it.
    if (rate != self->m_sampleRate.load())
    {
        self->m_sampleRate = rate;
        self->RestartOnMainThread();
    }
    self->m_rateChanged = true;
}

long CHostAsioSystem::AsioMessage(long selector, long value, void* /*message*/, double* /*option*/)
{
    switch (selector)
    {
    case asio::kAsioSelectorSupported:
        return value == 2 || value == 3 || value == 5 || value == 6 || value == 7 || value == 8 || value == 10
                   ? 1
                   : 0;
    case asio::kAsioEngineVersion:
        return 2;
    case asio::kAsioResetRequest:
    {
        // The device went away or changed its period: build the buffers again (on the main thread).
        CHostAsioSystem* self = g_pCallbackTarget.load();
        if (self != nullptr)
            self->RestartOnMainThread();
        return 1;
    }
    // These are acknowledged without further action. Answering yes to time information lets the
    // driver call BufferSwitchTimeInfo, which hands the half on just as BufferSwitch does.
    case asio::kAsioResyncRequest:
    case asio::kAsioLatenciesChanged:
    case asio::kAsioSupportsTimeInfo:
        return 1;
    default:
        return 0;
    }
}

void CHostAsioSystem::OnAudioThreadStart()
{
    // A new thread begins a new timeline, and the flag makes the first block with a proxy pass the
    // rate on.
    m_timeInfo.Rewind();
    m_rateChanged = true;
}

void CHostAsioSystem::RenderBlock(long half)
{
    // The half indexes a two-element array of buffer pointers, so any other value is dropped.
    if (half != 0 && half != 1)
        return;
    const long frames = m_blockSize;
    // Read once, so that the whole block uses the same proxy even if the main thread sets another
    // meanwhile.
    CHostAudioSource* proxy = m_pProxy.load();
    float* const* engineOutputs = nullptr;
    long engineOutputCount = 0;
    if (proxy != nullptr)
    {
        // The rate goes first, then the waiting MIDI, then the block, so both are in place before
        // the engine renders. Without a proxy the flag stays set and is used by the next one.
        if (m_rateChanged.exchange(false))
        {
            const double rate = m_sampleRate.load();
            m_timeInfo.SetSampleRate(rate);
            proxy->SetSampleRate(rate);
        }
        proxy->FlushMidiEvents();
        engineOutputCount = proxy->Process(frames, engineOutputs);
    }
    for (size_t i = 0; i < m_outputs.size(); ++i)
    {
        Channel& channel = m_outputs[i];
        // With two engine outputs and four driver outputs, channels 0 and 1 are copied and 2 and 3
        // are silent; engine outputs beyond the driver's are ignored. Without a proxy the count is
        // zero and every channel is silent, since the driver's buffer would otherwise keep old
        // samples.
        if (static_cast<long>(i) < engineOutputCount)
            std::copy_n(engineOutputs[i], frames, channel.work.begin());
        else
            std::fill(channel.work.begin(), channel.work.end(), 0.0f);
        ConvertToDriverSamples(channel.work.data(), static_cast<int>(frames), channel.type,
                               channel.halves[half]);
    }
    // Time and the block count advance for silent blocks too. The driver is told last, once every
    // channel of the half has been written.
    m_timeInfo.Advance(frames);
    ++m_blockCount;
    if (m_outputReady)
        ASIOOutputReady();
}
