/*
 * Presents one plug-in instance to the host and keeps its log files, sample rate and services. The
 * constructor opens the logs, declares the descriptor's values through the AudioEffectX base, sets
 * the default sample rate, builds the services and suspends; the destructor deletes the services
 * first and closes the logs last. Host calls are traced through VstLog(), and many are answered
 * from the descriptor or the registered pins. A new sample rate does not take effect inside the
 * host's call: setSampleRate() parks it until ApplyPendingSampleRate() takes it.
 */
#include "engine/core/CAEEnv.h"

#include "engine/core/CScheduler.h"
#include "engine/core/vmCpuDetector.h"
#include "engine/core/vmHostText.h"
#include "engine/core/vmPrimeNumbers.h"
#include "platform/os/UserDataDirectory.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace
{
// Only counts up, so a number is not given out again in the same process, even after its instance
// has gone.
std::atomic<int> g_nextInstanceNumber{0};

// Names are cut to this many characters before they reach the host.
constexpr std::size_t kHostNameChars = 23;

void CopyHostName(char* dst, std::size_t capacity, const std::string& name)
{
    const std::string cut = name.substr(0, kHostNameChars);
    CopyHostText(dst, capacity, cut.c_str());
}

// Local date and time as the log header and footer show them.
void FormatNow(char* date, std::size_t dateSize, char* time, std::size_t timeSize)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The Microsoft function takes the destination first, the reverse of localtime_r.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    std::strftime(date, dateSize, "%x", &local);
    std::strftime(time, timeSize, "%X", &local);
}
} // namespace

// Reserves nothing: another instance constructed in between takes the number.
int CAEEnv::PeekNextInstanceNumber()
{
    return g_nextInstanceNumber.load();
}

CAEEnv::CAEEnv(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor)
    : AudioEffectX(hostCallback, descriptor.m_numPrograms, descriptor.m_numParams),
      m_pDescriptor(std::make_unique<CPlugInDescriptor>(descriptor)), m_instanceNumber(g_nextInstanceNumber++)
{
    m_random.Seed(static_cast<unsigned>(std::time(nullptr)));
    // Comes before every other step because they all log; while a file pointer is null, Log() and
    // VstLog() skip that file.
    if (m_pDescriptor->m_logging)
        OpenLogFiles();

    Log("CAEEnv::CAEEnv()");
    DeclareToHost();

    Log("CAEEnv::CAEEnv() 1");
    // Set directly, not through the parking setSampleRate(), because the scheduler built in
    // BuildServices() is handed this rate info and must find a valid rate in it.
    m_sampleRateInfo.Set(CSampleRateInfo::kDefaultSampleRate);
    AudioEffectX::setSampleRate(CSampleRateInfo::kDefaultSampleRate);
    m_pendingSampleRate = CSampleRateInfo::kDefaultSampleRate;
    m_sampleRatePending = false;
    VstLogF("-> VST::setSampleRate(%.0f)", static_cast<double>(CSampleRateInfo::kDefaultSampleRate));

    Log("CAEEnv::CAEEnv() 2");
    BuildServices();

    Log("CAEEnv::CAEEnv() 3");
    Log("CAEEnv::CAEEnv() 4");
    // During construction the virtual call runs this class's own suspend(), even where a derived
    // class overrides it.
    suspend(); // the instance starts suspended and waits for the host's resume
    Log("CAEEnv::CAEEnv() ok");
}

CAEEnv::~CAEEnv()
{
    Log("CAEEnv::~CAEEnv()");
    Log("CAEEnv::~CAEEnv() 1");
    DeleteServices();
    Log("CAEEnv::~CAEEnv() ok");
    CloseLogFiles();
}

// In the log, "->" marks what the instance declares and "<-" what the host calls.
void CAEEnv::DeclareToHost()
{
    const CPlugInDescriptor& d = *m_pDescriptor;
    canProcessReplacing(true);
    VstLog("-> VST::canProcessReplacing()");
    setUniqueID(d.m_uniqueId);
    VstLogF("-> VST::setUniqueID() = %d", d.m_uniqueId);
    isSynth(d.m_isSynth);
    VstLogF("-> VST::isSynth() = %d", d.m_isSynth ? 1 : 0);
    setNumInputs(d.m_numInputs);
    VstLogF("-> VST::setNumInputs() = %d", d.m_numInputs);
    programsAreChunks(d.m_programsAreChunks);
    VstLogF("-> VST::programsAreChunks() = %d", d.m_programsAreChunks ? 1 : 0);
    setNumOutputs(d.m_numOutputs);
    VstLogF("-> VST::setNumOutputs() = %d", d.m_numOutputs);
}

void CAEEnv::BuildServices()
{
    m_pPrimeNumbers = std::make_unique<vmPrimeNumbers>();
    Log("CAEEnv::CAEEnv() vmPrimeNumbers ok");
    m_pCpuDetector = std::make_unique<vmCpuDetector>(0);
    Log("CAEEnv::CAEEnv() vmCpuDetector ok");
    m_pSched = std::make_unique<CScheduler>(m_sampleRateInfo);
    Log("CAEEnv::CAEEnv() CScheduler ok");
}

// Explicit resets fix the order of deletion and let each step be logged while the files are still
// open.
void CAEEnv::DeleteServices()
{
    m_pPrimeNumbers.reset();
    Log("CAEEnv::~CAEEnv() delete m_pPrimeNumbers ok");
    m_pCpuDetector.reset();
    Log("CAEEnv::~CAEEnv() delete m_pCpuDetector ok");
    m_pSched.reset();
    Log("CAEEnv::~CAEEnv() delete m_pSched ok");
}

// ---- Log -----------------------------------------------------------------------------------------------

std::FILE* CAEEnv::OpenLogFile(const char* nameFormat)
{
    // The format must take the product string and then the instance number: product "Abc" and
    // number 0 turn "%s_%d_Log.txt" into "Abc_0_Log.txt". Without a user data directory the result
    // is null, which leaves that log off.
    const std::string directory = GetUserDataDirectory();
    if (directory.empty())
        return nullptr;
    char name[256];
    std::snprintf(name, sizeof(name), nameFormat, m_pDescriptor->m_productString.c_str(), m_instanceNumber);
    // "w+": a file of the same instance number from an earlier run is overwritten.
    return std::fopen((directory + "/" + name).c_str(), "w+");
}

void CAEEnv::WriteLogHeader(std::FILE* file)
{
    char date[64];
    char time[64];
    FormatNow(date, sizeof(date), time, sizeof(time));
    // The id is hexadecimal while the file name has the number in decimal: instance 10 is "id=a"
    // in a file named with "_10_".
    std::fprintf(file, "\n\nNEW LOG (id=%x, %d programs, %d parameters, %s, %s)\n",
                 static_cast<unsigned>(m_instanceNumber), m_pDescriptor->m_numPrograms, m_pDescriptor->m_numParams,
                 date, time);
}

void CAEEnv::WriteLogFooter(std::FILE* file)
{
    char date[64];
    char time[64];
    FormatNow(date, sizeof(date), time, sizeof(time));
    std::fprintf(file, "END LOG (id=%x, %s, %s)\n\n", static_cast<unsigned>(m_instanceNumber), date, time);
}

// The two files open independently, so one that fails leaves the other working.
void CAEEnv::OpenLogFiles()
{
    wxCriticalSectionLocker lock(m_logLock);
    m_pLogFile = OpenLogFile("%s_%d_Log.txt");
    if (m_pLogFile != nullptr)
        WriteLogHeader(m_pLogFile);
    m_pVstLogFile = OpenLogFile("%s_%d_Vst.txt");
    if (m_pVstLogFile != nullptr)
        WriteLogHeader(m_pVstLogFile);
}

// Nulling each pointer under the lock makes later Log() calls return early and a second close do
// nothing.
void CAEEnv::CloseLogFiles()
{
    wxCriticalSectionLocker lock(m_logLock);
    for (std::FILE** file : {&m_pLogFile, &m_pVstLogFile})
    {
        if (*file == nullptr)
            continue;
        WriteLogFooter(*file);
        std::fclose(*file);
        *file = nullptr;
    }
}

void CAEEnv::Log(const char* text, bool flush)
{
    // Held across the null check and the write, so that CloseLogFiles() on another thread cannot
    // close the file in between.
    wxCriticalSectionLocker lock(m_logLock);
    if (m_pLogFile == nullptr)
        return;
    std::fprintf(m_pLogFile, "%s\n", text != nullptr ? text : "");
    if (flush)
        std::fflush(m_pLogFile);
}

void CAEEnv::VstLog(const char* text)
{
    // Log() has released the lock again before it is taken below, so lines from two threads can
    // stand in a different order in the two files.
    Log(text, true);
    wxCriticalSectionLocker lock(m_logLock);
    if (m_pVstLogFile == nullptr)
        return;
    std::fprintf(m_pVstLogFile, "%s\n", text != nullptr ? text : "");
    std::fflush(m_pVstLogFile);
}

void CAEEnv::LogF(bool flush, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // Formats before the lock is taken and cuts the text to 1023 characters.
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Log(line, flush);
}

void CAEEnv::VstLogF(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    VstLog(line);
}

// ---- Host calls ----------------------------------------------------------------------------------------

void CAEEnv::suspend()
{
    VstLog("<- VST::suspend()");
    // The loop walks the list itself, so a listener must not add or remove listeners from within
    // Suspend(); the same holds for Resume().
    for (CSuspendResumeListener* listener : m_suspendResumeListeners)
        listener->Suspend();
}

void CAEEnv::resume()
{
    AudioEffectX::resume();
    VstLog("<- VST::resume()");
    for (CSuspendResumeListener* listener : m_suspendResumeListeners)
        listener->Resume();
}

void CAEEnv::setSampleRate(float sampleRate)
{
    VstLogF("<- VST::setSampleRate(%.0f)", static_cast<double>(sampleRate));
    // A rate that is not finite and positive would derive no tick and stall the block loop: keep the old one.
    if (!CSampleRateInfo::IsAcceptedRate(sampleRate))
    {
        LogF(true, "CAEEnv::setSampleRate() refused rate %f, keeping %.0f", static_cast<double>(sampleRate),
             static_cast<double>(m_sampleRateInfo.GetSampleRate()));
        return;
    }
    // Going back to the rate in use cancels a parked change: at 44100, a call with 48000 followed
    // by one with 44100 before the change is applied leaves nothing to do.
    if (sampleRate == m_sampleRateInfo.GetSampleRate())
    {
        m_sampleRatePending.store(false);
        return;
    }
    m_pendingSampleRate.store(sampleRate);
    // The flag is stored after the rate, with release order, so whoever sees it set through the
    // acquiring exchange also sees the rate.
    m_sampleRatePending.store(true, std::memory_order_release);
}

void CAEEnv::ApplyPendingSampleRate()
{
    // The flag is cleared before the rate is read. A rate parked in between sets it again and is
    // handled by the next call, so no change is lost.
    if (!m_sampleRatePending.exchange(false, std::memory_order_acq_rel))
        return;
    const float rate = m_pendingSampleRate.load();
    // The base class follows only when the rate info accepts the rate, which keeps the two in
    // step.
    if (m_sampleRateInfo.Set(rate))
        AudioEffectX::setSampleRate(rate);
}

void CAEEnv::setBlockSize(vst::int32 blockSize)
{
    VstLogF("<- VST::setBlockSize(%d)", blockSize);
    AudioEffectX::setBlockSize(blockSize);
}

bool CAEEnv::beginSetProgram()
{
    VstLog("<- VST::beginSetProgram()");
    return false;
}

bool CAEEnv::endSetProgram()
{
    VstLog("<- VST::endSetProgram()");
    return false;
}

vst::int32 CAEEnv::getNumMidiInputChannels()
{
    VstLogF("<- VST::getNumMidiInputChannels() returns %d", m_pDescriptor->m_midiInputChannels);
    return m_pDescriptor->m_midiInputChannels;
}

vst::int32 CAEEnv::getNumMidiOutputChannels()
{
    VstLogF("<- VST::getNumMidiOutputChannels() returns %d", m_pDescriptor->m_midiOutputChannels);
    return m_pDescriptor->m_midiOutputChannels;
}

bool CAEEnv::getOutputProperties(vst::int32 index, vst::VstPinProperties* properties)
{
    VstLogF("<- VST::getOutputProperties(%d)", index);
    // The range is the number of pins added with AddOutputPin(), not the descriptor's output
    // count; on false the host's structure stays untouched.
    if (properties == nullptr || index < 0 || index >= m_pinCount)
        return false;
    CopyHostName(properties->label, sizeof(properties->label), m_pinLabels[index]);
    properties->flags = m_pinFlags[index] | vst::kVstPinIsActive;
    return true;
}

bool CAEEnv::getEffectName(char* name)
{
    CopyHostName(name, vst::kVstMaxEffectNameLen, m_pDescriptor->m_effectName);
    // Logged after the copy, so the trace shows the shortened name the host receives.
    VstLogF("<- VST::getEffectName() = '%s'", name != nullptr ? name : "");
    return true;
}

bool CAEEnv::getVendorString(char* text)
{
    CopyHostName(text, vst::kVstMaxVendorStrLen, kVendorString);
    VstLogF("<- VST::getVendorString() = '%s'", text != nullptr ? text : "");
    return true;
}

bool CAEEnv::getProductString(char* text)
{
    CopyHostName(text, vst::kVstMaxProductStrLen, m_pDescriptor->m_productString);
    VstLogF("<- VST::getProductString() = '%s'", text != nullptr ? text : "");
    return true;
}

vst::int32 CAEEnv::getVendorVersion()
{
    VstLogF("<- VST::getVendorVersion() = %d", kVendorVersion);
    return kVendorVersion;
}

vst::int32 CAEEnv::canDo(char* text)
{
    const vst::int32 answer = m_pDescriptor->CanDo(text);
    VstLogF("<- VST::canDo(%s) = %d", text != nullptr ? text : "", answer);
    return answer;
}

// ---- Other operations ----------------------------------------------------------------------------------

void CAEEnv::AddOutputPin(const char* label, vst::int32 flags)
{
    // Pins beyond the limit are dropped silently; the order of the calls gives the index the host
    // asks for.
    if (m_pinCount >= kMaxOutputPins)
        return;
    m_pinLabels[m_pinCount] = label != nullptr ? label : "";
    m_pinFlags[m_pinCount] = flags;
    ++m_pinCount;
}

// Null and duplicates are ignored, so each listener is called once per suspend or resume. The list
// does not own its listeners: one must be removed before it is destroyed.
void CAEEnv::AddSuspendResumeListener(CSuspendResumeListener* listener)
{
    if (listener == nullptr)
        return;
    if (std::find(m_suspendResumeListeners.begin(), m_suspendResumeListeners.end(), listener) ==
        m_suspendResumeListeners.end())
        m_suspendResumeListeners.push_back(listener);
}

// A listener that is not in the list changes nothing.
void CAEEnv::RemoveSuspendResumeListener(CSuspendResumeListener* listener)
{
    m_suspendResumeListeners.erase(
        std::remove(m_suspendResumeListeners.begin(), m_suspendResumeListeners.end(), listener),
        m_suspendResumeListeners.end());
}
