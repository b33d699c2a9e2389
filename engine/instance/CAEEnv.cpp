#include "engine/instance/CAEEnv.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CAtomicFileWriter.h"
#include "engine/core/programs/CDataFile.h"
#include "engine/core/programs/CProgram.h"
#include "engine/core/programs/CProgramFileIO.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/programs/CVstChunk.h"
#include "engine/core/services/vmCpuDetector.h"
#include "engine/core/services/vmPrimeNumbers.h"
#include "engine/core/signal/CSignalFlowMgr.h"
#include "engine/dsp/CNoise.h"
#include "engine/dsp/osc/CConversionTableMgr.h"
#include "engine/dsp/osc/vmBandlimitedImpulseTableMgr.h"
#include "engine/dsp/osc/vmPwmCoeffTable.h"
#include "engine/dsp/osc/vmSquarePhaseDistortionCoeffTable.h"
#include "engine/instance/vmHostText.h"
#include "engine/modulation/CModulationSourceStateMgr.h"
#include "engine/voice/filter/CVcfCoeffTableMgr.h"
#include "platform/os/FileClaim.h"
#include "platform/os/UserDataDirectory.h"
#include "platform/vst/AEffEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace
{
std::atomic<int> g_nextInstanceNumber{0};

// A parameter the host has not set for this long of rendered audio has stopped moving: its run of
// automation ends with a summary line. Long enough that automation with short pauses stays one run.
constexpr double kAutomationQuietSeconds = 1.0;

// Numbers an instance tries for its log files before it logs nothing.
constexpr int kMaxLogNumberAttempts = 1000;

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
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    std::strftime(date, dateSize, "%x", &local);
    std::strftime(time, timeSize, "%X", &local);
}
} // namespace

int CAEEnv::PeekNextInstanceNumber()
{
    return g_nextInstanceNumber.load();
}

CAEEnv::CAEEnv(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor)
    : CAEEnv(hostCallback, descriptor, kRootContainerId, descriptor.m_productString, g_layoutAllParameters)
{
}

CAEEnv::CAEEnv(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor, int rootId,
               const std::string& rootName, const CLayoutRow* pRootLayout)
    : AudioEffectX(hostCallback, descriptor.m_numPrograms, descriptor.m_numParams),
      CParamContainer(nullptr, rootId, rootName, pRootLayout),
      m_pDescriptor(std::make_unique<CPlugInDescriptor>(descriptor)),
      m_hostParameterChanges(descriptor.m_numParams), m_parameterReadLog(descriptor.m_numParams),
      m_parameterAutomationLog(descriptor.m_numParams), m_pHeadlessUi(std::make_unique<vmHeadlessUi>(this))
{
    m_random.Seed(static_cast<unsigned>(std::time(nullptr)));
    if (m_pDescriptor->m_logging)
        OpenLogFiles(); // numbers the instance
    else
        m_instanceNumber = g_nextInstanceNumber++;

    Log("CAEEnv::CAEEnv()");
    DeclareToHost();

    Log("CAEEnv::CAEEnv() 1");
    m_sampleRateInfo.Set(CSampleRateInfo::kDefaultSampleRate);
    AudioEffectX::setSampleRate(CSampleRateInfo::kDefaultSampleRate);
    m_sampleRate.store(CSampleRateInfo::kDefaultSampleRate);
    VstLogF("-> VST::setSampleRate(%.0f)", static_cast<double>(CSampleRateInfo::kDefaultSampleRate));

    Log("CAEEnv::CAEEnv() 2");
    BuildServices();

    Log("CAEEnv::CAEEnv() 3");
    AttachToEnvironment(this, m_pParamContainerMgr.get());
    Log("CAEEnv::CAEEnv() 4");
    suspend(); // the instance starts suspended and waits for the host's resume
    Log("CAEEnv::CAEEnv() ok");
}

CAEEnv::~CAEEnv()
{
    DeleteEditor(); // an instance without the plug-in's own destructor (CPlugIn deletes it earlier)
    Log("CAEEnv::~CAEEnv()");
    if (const unsigned long unlogged = m_parameterReadLog.TakeUnloggedCount())
        LogF(false, "CParamContainerMgr::getParameter() %lu reads of unchanged values not logged", unlogged);
    EndAllAutomationRuns();
    LogF(false, "CAEEnv::~CAEEnv() %d automatable parameters", m_pParamContainerMgr->GetAutomatableCount());
    Log("CAEEnv::~CAEEnv() 1");
    DeleteServices();
    Log("CAEEnv::~CAEEnv() ok");
    // The root container's own parameters go while the log and its lock still exist.
    DeleteParameters();
    CloseLogFiles();
}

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
    m_pParamContainerMgr = std::make_unique<CParamContainerMgr>(this);
    Log("CAEEnv::CAEEnv() CParamContainerMgr ok");
    m_pProgramMgr = std::make_unique<CProgramMgr>(this, m_pDescriptor->m_numPrograms, kProgramVersion);
    Log("CAEEnv::CAEEnv() CProgramMgr ok");
    m_pSched = std::make_unique<CScheduler>(m_sampleRateInfo);
    m_pSched->SetGuardLock(&m_programLock);
    Log("CAEEnv::CAEEnv() CScheduler ok");
    m_pSync = std::make_unique<CSynchronizer>(this);
    Log("CAEEnv::CAEEnv() CSynchronizer ok");
    m_pMidi = std::make_unique<CMidiEventListener>(this);
    Log("CAEEnv::CAEEnv() CMidiEventListener ok");
    m_pConversionTableMgr = std::make_unique<CConversionTableMgr>();
    Log("CAEEnv::CAEEnv() CConversionTableMgr ok");
    m_pSignalFlowMgr = std::make_unique<CSignalFlowMgr>(this);
    Log("CAEEnv::CAEEnv() CSignalFlowMgr ok");
    m_pModulationSourceStateMgr = std::make_unique<CModulationSourceStateMgr>(this);
    Log("CAEEnv::CAEEnv() CModulationSourceStateMgr ok");
    m_pNoiseGenerator = std::make_unique<CNoise>(m_sampleRateInfo, m_random);
    Log("CAEEnv::CAEEnv() CNoise ok");
    m_pPwmCoeffTable = std::make_unique<vmPwmCoeffTable>(m_sampleRateInfo, 4000, 8000);
    Log("CAEEnv::CAEEnv() vmPwmCoeffTable ok");
    m_pSquarePhaseDistortionCoeffTable =
        std::make_unique<vmSquarePhaseDistortionCoeffTable>(m_sampleRateInfo, 2000, 10000, 8192);
    Log("CAEEnv::CAEEnv() vmSquarePhaseDistortionCoeffTable ok");
    m_pBandlimitedImpulseTableMgr = std::make_unique<vmBandlimitedImpulseTableMgr>();
    Log("CAEEnv::CAEEnv() vmBandlimitedImpulseTableMgr ok");
}

void CAEEnv::DeleteServices()
{
    m_pPrimeNumbers.reset();
    Log("CAEEnv::~CAEEnv() delete m_pPrimeNumbers ok");
    m_pCpuDetector.reset();
    Log("CAEEnv::~CAEEnv() delete m_pCpuDetector ok");
    m_pParamContainerMgr.reset(); // deletes every module that is a container
    Log("CAEEnv::~CAEEnv() delete m_pParamContainerMgr ok");
    while (!m_keptUntilModulesGone.empty()) // newest first
        m_keptUntilModulesGone.pop_back();
    m_pProgramMgr.reset();
    Log("CAEEnv::~CAEEnv() delete m_pProgramMgr ok");
    m_pMidi.reset();
    Log("CAEEnv::~CAEEnv() delete m_pMidi ok");
    m_pSync.reset();
    Log("CAEEnv::~CAEEnv() delete m_pSync ok");
    m_pSched.reset();
    Log("CAEEnv::~CAEEnv() delete m_pSched ok");
    m_pNoiseGenerator.reset();
    Log("CAEEnv::~CAEEnv() delete m_pNoiseGenerator ok");
    m_pSignalFlowMgr.reset();
    Log("CAEEnv::~CAEEnv() delete m_pSignalFlowMgr ok");
    m_pModulationSourceStateMgr.reset();
    Log("CAEEnv::~CAEEnv() delete m_pModulationSourceStateMgr ok");
    m_pVcfCoeffTableMgr.reset();
    Log("CAEEnv::~CAEEnv() delete m_pVcfCoeffTableMgr ok");
    m_programChunks.clear();
    m_programChunks.shrink_to_fit();
    Log("CAEEnv::~CAEEnv() delete m_pProgramChunk ok");
    m_pConversionTableMgr.reset();
    Log("CAEEnv::~CAEEnv() delete m_pConversionTableMgr ok");
    m_pPwmCoeffTable.reset();
    Log("CAEEnv::~CAEEnv() delete m_pPwmCoeffTable ok");
    m_pSquarePhaseDistortionCoeffTable.reset();
    Log("CAEEnv::~CAEEnv() delete m_pSquarePhaseDistortionCoeffTable ok");
    m_pBandlimitedImpulseTableMgr.reset();
    Log("CAEEnv::~CAEEnv() delete m_pBandlimitedImpulseTableMgr ok");
}

// ---- Log -----------------------------------------------------------------------------------------------

FileClaim CAEEnv::OpenLogFile(const std::string& directory, const char* nameFormat, int number,
                              std::FILE*& pFile)
{
    char name[256];
    std::snprintf(name, sizeof(name), nameFormat, m_pDescriptor->m_productString.c_str(), number);
    // A file of the same number that no live instance writes (one of an earlier run) is overwritten.
    return OpenClaimedForWriting(directory + "/" + name, pFile);
}

void CAEEnv::WriteLogHeader(std::FILE* file)
{
    char date[64];
    char time[64];
    FormatNow(date, sizeof(date), time, sizeof(time));
    std::fprintf(file, "\n\nNEW LOG (id=%x, %d programs, %d parameters, %s, %s)\n",
                 static_cast<unsigned>(m_instanceNumber), m_pDescriptor->m_numPrograms,
                 m_pDescriptor->m_numParams, date, time);
}

void CAEEnv::WriteLogFooter(std::FILE* file)
{
    char date[64];
    char time[64];
    FormatNow(date, sizeof(date), time, sizeof(time));
    std::fprintf(file, "END LOG (id=%x, %s, %s)\n\n", static_cast<unsigned>(m_instanceNumber), date, time);
}

void CAEEnv::OpenLogFiles()
{
    ClaimLogFiles();
    if (m_pLogFile != nullptr)
        WriteLogHeader(m_pLogFile);
    if (m_pVstLogFile != nullptr)
        WriteLogHeader(m_pVstLogFile);
    if (m_pLogFile != nullptr || m_pVstLogFile != nullptr)
        m_logWriter.Start(m_pLogFile, m_pVstLogFile);
}

void CAEEnv::ClaimLogFiles()
{
    // Numbers restart in every process: the instance takes the next one whose files no other instance, of
    // this process or another (a second host, a plug-in scanner), holds while it lives.
    const std::string directory = GetUserDataDirectory();
    for (int attempt = 0; attempt < kMaxLogNumberAttempts; ++attempt)
    {
        m_instanceNumber = g_nextInstanceNumber++;
        if (directory.empty())
            return;
        const FileClaim log = OpenLogFile(directory, "%s_%d_Log.txt", m_instanceNumber, m_pLogFile);
        if (log == FileClaim::kHeldByOther)
            continue;
        const FileClaim vst = OpenLogFile(directory, "%s_%d_Vst.txt", m_instanceNumber, m_pVstLogFile);
        if (vst != FileClaim::kHeldByOther)
            return;
        // Its owner is just closing its files (the log first): the number is not free yet.
        if (m_pLogFile != nullptr)
            std::fclose(m_pLogFile);
        m_pLogFile = nullptr;
    }
}

void CAEEnv::CloseLogFiles()
{
    m_logWriter.Stop(); // writes what is queued first
    for (std::FILE** file : {&m_pLogFile, &m_pVstLogFile})
    {
        if (*file == nullptr)
            continue;
        WriteLogFooter(*file);
        std::fclose(*file);
        *file = nullptr;
    }
}

namespace
{
// Initial-exec: in a module a host loads at run time, the default model would allocate this thread's block
// on its first call in, and a host's new audio thread makes that call from inside its first block.
VM_INITIAL_EXEC_TLS thread_local int t_realTimeCallDepth = 0;
} // namespace

CAEEnv::RealTimeCall::RealTimeCall()
{
    ++t_realTimeCallDepth;
}

CAEEnv::RealTimeCall::~RealTimeCall()
{
    --t_realTimeCallDepth;
}

bool CAEEnv::RealTimeCall::IsActive()
{
    return t_realTimeCallDepth > 0;
}

void CAEEnv::Log(const char* text, bool flush)
{
    m_logWriter.Push(text, CLogWriter::kLogFile, flush && !RealTimeCall::IsActive());
}

void CAEEnv::VstLog(const char* text)
{
    m_logWriter.Push(text, CLogWriter::kBothFiles, !RealTimeCall::IsActive());
}

void CAEEnv::FlushLog()
{
    m_logWriter.WaitUntilWritten();
}

void CAEEnv::LogV(bool flush, const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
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
    m_audioThreadGate.SetRendering(false);
    EndAllAutomationRuns(); // the host stopped playing
    // What the host automated before suspending belongs to the state it may save now.
    ApplyHandedOverChanges();
    m_pMidi->Suspend();
    NotifySuspendResumeListeners(false);
    // The rest of the last tick belongs to the sound the suspend ended: after the resume it would play as a
    // fragment of it, a click.
    wxCriticalSectionLocker lock(m_programLock);
    DropHeldOutput();
}

void CAEEnv::resume()
{
    AudioEffectX::resume();
    VstLog("<- VST::resume()");
    m_pMidi->Resume();
    NotifySuspendResumeListeners(true);
    m_audioThreadGate.SetRendering(true);
}

void CAEEnv::NotifySuspendResumeListeners(bool resume)
{
    m_suspendResumeWalker.Walk(static_cast<int>(m_suspendResumeListeners.size()),
                               [&](int index)
                               {
                                   CSuspendResumeListener* listener = m_suspendResumeListeners[index];
                                   if (resume)
                                       listener->Resume();
                                   else
                                       listener->Suspend();
                               });
}

void CAEEnv::setSampleRate(float sampleRate)
{
    VstLogF("<- VST::setSampleRate(%.0f)", static_cast<double>(sampleRate));
    // A rate that is not finite and positive would derive no tick and stall the block loop: keep the old one.
    if (!CSampleRateInfo::IsAcceptedRate(sampleRate))
    {
        LogF(true, "CAEEnv::setSampleRate() refused rate %f, keeping %.0f", static_cast<double>(sampleRate),
             static_cast<double>(m_sampleRate.load()));
        return;
    }
    if (sampleRate == m_sampleRate.load())
        return;
    // Every delay line and table that depends on the rate is rebuilt here, on the host's thread: inside a
    // block it would take hundreds of milliseconds at the high rates. Blocks write silence meanwhile.
    const EngineHold hold(*this);
    ApplySampleRate(sampleRate);
}

void CAEEnv::ApplySampleRate(float sampleRate)
{
    const std::lock_guard<std::mutex> rebuilds(m_rebuildLock);
    wxCriticalSectionLocker lock(m_programLock);
    if (!m_sampleRateInfo.Set(sampleRate))
        return;
    AudioEffectX::setSampleRate(sampleRate);
    m_sampleRate.store(sampleRate);
    LogF(false, "CAEEnv::ApplySampleRate(%.0f)", static_cast<double>(sampleRate));
}

float CAEEnv::GetHostBlockMs() const
{
    const float rate = m_sampleRate.load();
    return rate > 0.0f ? 1000.0f * static_cast<float>(m_blockSize) / rate : 0.0f;
}

CAEEnv::EngineHold::EngineHold(CAEEnv& env) : m_env(env)
{
    m_env.m_audioThreadGate.Hold(m_env.GetHostBlockMs());
    wxCriticalSectionLocker lock(m_env.m_programLock);
    // Automation that came before the change applies before it, as the host sent it.
    m_env.ApplyHandedOverChanges();
    m_env.DropHeldOutput();
}

CAEEnv::EngineHold::~EngineHold()
{
    m_env.m_audioThreadGate.Release();
}

void CAEEnv::PrepareBlock(int frames)
{
    // Only this thread advances the clock; host threads read it when they set a parameter.
    const std::uint64_t renderedFrames =
        m_renderedFrames.load(std::memory_order_relaxed) + static_cast<std::uint64_t>(std::max(frames, 0));
    m_renderedFrames.store(renderedFrames, std::memory_order_relaxed);
    const auto quietFrames =
        static_cast<std::uint64_t>(m_sampleRateInfo.GetSampleRate() * kAutomationQuietSeconds);
    m_parameterAutomationLog.EndQuietRuns(renderedFrames, quietFrames,
                                          [this](int index, unsigned long unloggedSets, float lastNormalised)
                                          { LogAutomationRunEnd(index, unloggedSets, lastNormalised); });
    ApplyHandedOverChanges();
    m_pMidi->MergeQueuedEvents();
    m_pSync->ProcessBlock(frames);
}

void CAEEnv::ApplyHandedOverChanges()
{
    const bool fromEditor = m_pEditorChanges != nullptr && m_pEditorChanges->HasWaiting();
    if (!m_hostParameterChanges.HasWaiting() && !fromEditor)
        return;
    wxCriticalSectionLocker lock(m_programLock);
    m_hostParameterChanges.Drain(
        [this](int index, float normalised)
        {
            if (CParameter* parameter = HostParameter(index))
                parameter->SetNormalisedValue(normalised);
        });
    if (fromEditor)
        m_pEditorChanges->Drain([](CParameter& parameter, float value)
                                { parameter.SetValue(value, PAR_MIDI_KEEP, true, true); },
                                &CAEEnv::ApplyMidiRequest);
}

void CAEEnv::ApplyMidiRequest(CParameter& parameter, EMidiRequest request)
{
    if (request == CEditorParameterChanges::EMidiRequest::kToggleLearn)
        parameter.ToggleMidiLearn();
    else
        parameter.ClearMidiController();
}

bool CAEEnv::HandsOverToBlocks() const
{
    return !m_audioThreadGate.IsAudioThread() && m_audioThreadGate.IsRendering();
}

void CAEEnv::SetParameterFromEditor(CParameter* pParameter, float value)
{
    if (pParameter == nullptr)
        return;
    if (HandsOverToBlocks() && m_pEditorChanges != nullptr && m_pEditorChanges->PostValue(*pParameter, value))
        return;
    // No block renders (or this thread renders them): the lock is free.
    wxCriticalSectionLocker lock(m_programLock);
    pParameter->SetValue(value, PAR_MIDI_KEEP, true, true);
}

void CAEEnv::RequestMidiFromEditor(CParameter* pParameter, EMidiRequest request)
{
    if (pParameter == nullptr)
        return;
    if (HandsOverToBlocks() && m_pEditorChanges != nullptr &&
        m_pEditorChanges->PostMidiRequest(*pParameter, request))
        return;
    wxCriticalSectionLocker lock(m_programLock);
    ApplyMidiRequest(*pParameter, request);
}

void CAEEnv::ResetParameterFromEditor(CParameter* pParameter)
{
    if (pParameter == nullptr)
        return;
    RequestMidiFromEditor(pParameter, CEditorParameterChanges::EMidiRequest::kUnbind);
    SetParameterFromEditor(pParameter, pParameter->GetDefault());
}

bool CAEEnv::PeekParameterFromEditor(const CParameter* pParameter, float& value) const
{
    return pParameter != nullptr && m_pEditorChanges != nullptr &&
           m_pEditorChanges->PeekValue(*pParameter, value);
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
    if (properties == nullptr || index < 0 || index >= m_pinCount)
        return false;
    CopyHostName(properties->label, sizeof(properties->label), m_pinLabels[index]);
    properties->flags = m_pinFlags[index] | vst::kVstPinIsActive;
    return true;
}

bool CAEEnv::getEffectName(char* name)
{
    CopyHostName(name, vst::kVstMaxEffectNameLen, m_pDescriptor->m_effectName);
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

vst::int32 CAEEnv::processEvents(vst::VstEvents* events)
{
    const RealTimeCall realTime;
    return m_pMidi->ProcessEvents(events);
}

// ---- Other operations ----------------------------------------------------------------------------------

void CAEEnv::AddOutputPin(const char* label, vst::int32 flags)
{
    if (m_pinCount >= kMaxOutputPins)
        return;
    m_pinLabels[m_pinCount] = label != nullptr ? label : "";
    m_pinFlags[m_pinCount] = flags;
    ++m_pinCount;
}

void CAEEnv::AddSuspendResumeListener(CSuspendResumeListener* listener)
{
    if (listener == nullptr)
        return;
    if (std::find(m_suspendResumeListeners.begin(), m_suspendResumeListeners.end(), listener) ==
        m_suspendResumeListeners.end())
        m_suspendResumeListeners.push_back(listener);
}

CVcfCoeffTableMgr* CAEEnv::GetVcfCoeffTableMgr()
{
    if (m_pVcfCoeffTableMgr == nullptr)
    {
        m_pVcfCoeffTableMgr = std::make_unique<CVcfCoeffTableMgr>(this, m_sampleRateInfo);
        Log("CAEEnv::GetVcfCoeffTableMgr() CVcfCoeffTableMgr ok");
    }
    return m_pVcfCoeffTableMgr.get();
}

const CConversionTable* CAEEnv::GetConversionTable(int index) const
{
    return m_pConversionTableMgr != nullptr ? m_pConversionTableMgr->GetTable(index) : nullptr;
}

void CAEEnv::RemoveSuspendResumeListener(CSuspendResumeListener* listener)
{
    const auto found = std::find(m_suspendResumeListeners.begin(), m_suspendResumeListeners.end(), listener);
    if (found == m_suspendResumeListeners.end())
        return;
    m_suspendResumeWalker.OnRemoved(static_cast<int>(found - m_suspendResumeListeners.begin()));
    m_suspendResumeListeners.erase(found);
}

// ---- Parameters ----------------------------------------------------------------------------------------

CParameter* CAEEnv::HostParameter(long long index) const
{
    return m_pParamContainerMgr != nullptr && index >= 0 && index <= INT32_MAX
               ? m_pParamContainerMgr->GetAutomatableParameter(static_cast<int>(index))
               : nullptr;
}

bool CAEEnv::IsReservedHostIndex(long long index) const
{
    const int registered = m_pParamContainerMgr != nullptr ? m_pParamContainerMgr->GetAutomatableCount() : 0;
    return index >= registered && index < m_pDescriptor->m_numParams;
}

void CAEEnv::setParameter(vst::int32 index, float value)
{
    const RealTimeCall realTime;
    // Automation sets a parameter at every block: a run of sets is logged by its first and a summary.
    const bool logged =
        m_parameterAutomationLog.RecordSet(index, value, m_renderedFrames.load(std::memory_order_relaxed));
    if (logged)
        VstLogF("<- VST::setParameter(%d, %f)", index, static_cast<double>(value));
    CParameter* parameter = HostParameter(index);
    if (parameter == nullptr)
        return;
    // The parameter's store, its smoothing and its DSP listeners are the audio thread's during a block. On
    // the audio thread (between blocks) the change applies at once; another thread hands it to the next
    // block, which never waits for that thread. While no block runs (suspended, or none yet) there is no
    // block to hand it to. Applied at once, it goes through the slots as well, so that an older value
    // another thread handed over cannot overwrite it at the next block.
    const int containerId = parameter->GetContainer() != nullptr ? parameter->GetContainer()->GetId() : -1;
    const bool posted = m_hostParameterChanges.Post(index, value);
    if (posted && !m_audioThreadGate.IsAudioThread() && m_audioThreadGate.IsRendering())
    {
        if (logged)
            LogF(false,
                 "CParamContainerMgr::setParameter(index %d, cont %d, para %d) value %f at the next block",
                 index, containerId, parameter->GetId(), static_cast<double>(value));
        return;
    }
    if (posted)
        ApplyHandedOverChanges();
    else
        ApplyHostParameter(parameter, value);
    if (logged)
        LogF(false, "CParamContainerMgr::setParameter(index %d, cont %d, para %d) value %f (%f)", index,
             containerId, parameter->GetId(), static_cast<double>(value),
             static_cast<double>(parameter->GetValue()));
}

void CAEEnv::LogAutomationRunEnd(int index, unsigned long unloggedSets, float lastNormalised)
{
    VstLogF("<- VST::setParameter(%d, %f) ended a run of automation: %lu sets after its first not logged",
            index, static_cast<double>(lastNormalised), unloggedSets);
}

void CAEEnv::EndAllAutomationRuns()
{
    m_parameterAutomationLog.EndAllRuns([this](int index, unsigned long unloggedSets, float lastNormalised)
                                        { LogAutomationRunEnd(index, unloggedSets, lastNormalised); });
}

void CAEEnv::ApplyHostParameter(CParameter* parameter, float normalised)
{
    wxCriticalSectionLocker lock(m_programLock);
    parameter->SetNormalisedValue(normalised);
}

float CAEEnv::getParameter(vst::int32 index)
{
    const RealTimeCall realTime;
    CParameter* parameter = HostParameter(index);
    if (parameter == nullptr)
        return 0.0f;
    // A change handed to the next block is what the host set last: it reads it back as the parameter will
    // hold it.
    float normalised = 0.0f;
    if (m_hostParameterChanges.Peek(index, normalised))
        normalised = parameter->ValueToNormalised(parameter->NormalisedToValue(normalised));
    else
        normalised = parameter->GetNormalisedValue();
    // Hosts poll every parameter many times a second: only reads that differ from the last logged are.
    unsigned long unlogged = 0;
    if (!m_parameterReadLog.ShouldLog(index, normalised, unlogged))
        return normalised;
    char collapsed[64] = "";
    if (unlogged > 0)
        std::snprintf(collapsed, sizeof(collapsed), ", %lu unchanged reads before not logged", unlogged);
    LogF(false, "CParamContainerMgr::getParameter(index %d, cont %d, para %d) value %f (%f)%s", index,
         parameter->GetContainer() != nullptr ? parameter->GetContainer()->GetId() : -1, parameter->GetId(),
         static_cast<double>(normalised), static_cast<double>(parameter->GetValue()), collapsed);
    return normalised;
}

void CAEEnv::getParameterLabel(vst::int32 index, char* label)
{
    // Written fresh: an index out of range gets an empty label rather than text appended to the buffer.
    char text[kHostTextSize] = "";
    if (HostParameter(index) != nullptr)
        CParamContainerMgr::FormatHostLabel(index, text, sizeof(text));
    CopyHostText(label, kHostTextSize, text);
}

void CAEEnv::getParameterDisplay(vst::int32 index, char* text)
{
    CParameter* parameter = HostParameter(index);
    if (parameter == nullptr && IsReservedHostIndex(index))
        CopyHostText(text, kHostTextSize, "");
    if (parameter == nullptr || text == nullptr)
        return;
    char display[PAR_DISPLAY_TEXT_SIZE];
    parameter->GetDisplayText(display);
    CopyHostText(text, kHostTextSize, display);
}

void CAEEnv::getParameterName(vst::int32 index, char* text)
{
    CParameter* parameter = HostParameter(index);
    if (parameter == nullptr)
        CopyHostText(text, kHostTextSize, IsReservedHostIndex(index) ? "" : "index overflow");
    else
        CopyHostName(text, kHostTextSize, parameter->GetName());
}

int CAEEnv::GetParameterId(vst::int32 index)
{
    const CParameter* parameter = HostParameter(index);
    return parameter != nullptr ? parameter->GetId() : -1;
}

// ---- Programs and chunks -------------------------------------------------------------------------------

void CAEEnv::setProgram(vst::int32 program)
{
    VstLogF("<- VST::setProgram(%d)", program);
    if (m_pProgramMgr->SetCurProgram(program))
        AudioEffectX::setProgram(program);
    UpdateDisplay();
}

void CAEEnv::setProgramName(char* name)
{
    // A host's name may lack its terminator: read no more than a program name holds.
    const std::string text =
        name != nullptr ? std::string(name, strnlen(name, kHostNameChars)) : std::string();
    VstLogF("<- VST::setProgramName('%s')", text.c_str());
    m_pProgramMgr->SetProgramName(text);
}

void CAEEnv::getProgramName(char* name)
{
    CopyHostName(name, kHostTextSize, m_pProgramMgr->GetProgramName(m_pProgramMgr->GetCurProgram()));
    VstLogF("<- VST::getProgramName() = '%s'", name != nullptr ? name : "");
}

bool CAEEnv::getProgramNameIndexed(vst::int32 category, vst::int32 index, char* text)
{
    bool found = false;
    std::string answer = "index range error";
    if (index >= 0 && index < m_pProgramMgr->GetProgramCount())
    {
        answer = m_pProgramMgr->GetProgramName(index);
        found = true;
    }
    CopyHostName(text, kHostTextSize, answer);
    VstLogF("<- VST::getProgramNameIndexed(%d, %d) = '%s', %d", category, index, text != nullptr ? text : "",
            found ? 1 : 0);
    return found;
}

vst::int32 CAEEnv::getChunk(void** data, bool isPreset)
{
    std::vector<std::uint8_t> chunk;
    const vst::int32 size = BuildChunk(chunk, isPreset);
    const std::lock_guard<std::mutex> chunkLock(m_chunkLock);
    const std::thread::id self = std::this_thread::get_id();
    auto kept = std::find_if(m_programChunks.begin(), m_programChunks.end(),
                             [&](const ThreadChunk& entry) { return entry.thread == self; });
    if (kept == m_programChunks.end())
    {
        if (m_programChunks.size() >= kMaxChunkThreads)
            m_programChunks.pop_back();
        kept = m_programChunks.insert(m_programChunks.begin(), ThreadChunk{self, {}});
    }
    else
        std::rotate(m_programChunks.begin(), kept, kept + 1);
    kept = m_programChunks.begin();
    kept->bytes.swap(chunk); // this thread's previous chunk goes now, no other thread's
    if (data != nullptr)
        *data = size > 0 ? kept->bytes.data() : nullptr;
    return size;
}

vst::int32 CAEEnv::BuildChunk(std::vector<std::uint8_t>& chunk, bool isPreset)
{
    VstLogF("<- VST::getChunk(isPreset=%d) start", isPreset ? 1 : 0);
    // Automation handed to a block that has not come yet is part of the state the host saves.
    ApplyHandedOverChanges();
    const std::lock_guard<std::mutex> chunkLock(m_chunkLock);
    const std::vector<std::uint8_t> marker = CVstChunk::MakeMarker();
    m_pProgramMgr->SetChunkHeader(marker.data(), static_cast<int>(marker.size()));
    chunk.clear();
    if (!m_pProgramMgr->GetChunk(chunk, isPreset) || chunk.size() > INT32_MAX)
        chunk.clear();
    m_pProgramMgr->SetChunkHeader(nullptr, 0);
    const vst::int32 size = static_cast<vst::int32>(chunk.size());
    VstLogF("<- VST::getChunk(size=%d, isPreset=%d) end", size, isPreset ? 1 : 0);
    return size;
}

vst::int32 CAEEnv::setChunk(void* data, vst::int32 byteSize, bool isPreset)
{
    ReadChunk(data, byteSize, isPreset);
    return 0;
}

bool CAEEnv::ReadChunk(const void* data, vst::int32 byteSize, bool isPreset)
{
    VstLogF("<- VST::setChunk(isPreset=%d) start", isPreset ? 1 : 0);
    const bool read = ApplyChunk(data, byteSize, isPreset);
    UpdateDisplay();
    return read;
}

bool CAEEnv::ApplyChunk(const void* data, vst::int32 byteSize, bool isPreset)
{
    const std::uint8_t* archive = nullptr;
    std::size_t archiveSize = 0;
    if (!CVstChunk::FindArchive(data, byteSize, archive, archiveSize))
        return false;
    LogF(false, "CParamContainerMgr::setChunk(size=%d, isPreset=%d), zipped archive", byteSize,
         isPreset ? 1 : 0);
    // The editor's file and clipboard reads come here too: the sound fades out and no block renders while
    // the programs apply (a host's setChunk holds the engine already; holds nest).
    const EngineHold hold(*this);
    const bool read = m_pProgramMgr->ReadZippedBuffer(archive, static_cast<long long>(archiveSize), isPreset);
    VstLogF("<- VST::setChunk(size=%d, isPreset=%d) end", byteSize, isPreset ? 1 : 0);
    return read;
}

void CAEEnv::ApplyChunkOrSaySo(const std::vector<std::uint8_t>& chunk, bool isPreset)
{
    // The program manager reads all or nothing; the user learns when it was nothing.
    if (chunk.empty() || chunk.size() > INT32_MAX ||
        !ApplyChunk(chunk.data(), static_cast<vst::int32>(chunk.size()), isPreset))
    {
        GetUi().ShowMessage("Invalid data format", GetProductName() + " Error",
                            vmUiServices::kButtonOk | vmUiServices::kIconError);
        return;
    }
    UpdateDisplay();
}

bool CAEEnv::copyProgram(vst::int32 destination)
{
    VstLogF("<- VST::copyProgram(%d)", destination);
    return false;
}

void CAEEnv::SetDefaultProgramBank(const void* pData, long long size)
{
    Log("CAEEnv::SetDefaultProgramBank() 1");
    m_pProgramMgr->ReadZippedBuffer(static_cast<const std::uint8_t*>(pData), size, false);
    setProgram(0);
    Log("CAEEnv::SetDefaultProgramBank() ok");
}

namespace
{
constexpr const char* kGlobalSettingsName = "vmGlobalSettings";
constexpr const char* kDataFileExtension = "vmd";
} // namespace

void CAEEnv::FinishConstruction()
{
    if (m_pParamContainerMgr != nullptr)
        m_pEditorChanges = std::make_unique<CEditorParameterChanges>(*m_pParamContainerMgr);
    // A process killed while it wrote the settings (or any file of ours here) left its temporary file.
    if (const int removed = CAtomicFileWriter::RemoveStaleTempFiles(GetUserDataDirectory()))
        LogF(false, "CAEEnv::FinishConstruction() %d stale temporary files removed", removed);
    CProgram settings(m_pParamContainerMgr.get(), kProgramVersion, kGlobalSettingsName, 0, PAR_STORE_GLOBAL);
    const std::string path = CDataFile::MakeGlobalSettingsPath(GetProductName()).utf8_string();
    if (!settings.ReadFromFile(path, kDataFileExtension, false))
        return;
    settings.WriteParameterValues();
    Log("CAEEnv::FinishConstruction() pGlobalSettings ok");
}

void CAEEnv::SaveGlobalSettings()
{
    CProgram settings(m_pParamContainerMgr.get(), kProgramVersion, kGlobalSettingsName, 0, PAR_STORE_GLOBAL);
    settings.ReadParameterValues();
    settings.WriteToFile(CDataFile::MakeGlobalSettingsPath(GetProductName()).utf8_string(),
                         kDataFileExtension, false);
}

void CAEEnv::ApplyModuleData(CProgram& data)
{
    const EngineHold hold(*this);
    wxCriticalSectionLocker lock(m_programLock);
    data.WriteParameterValues();
}

void CAEEnv::WriteProgramChunkToFile(bool isPreset)
{
    LogF(false, "CAEEnv::WriteProgramChunkToFile(%s)", isPreset ? "Preset" : "Bank");
    std::vector<std::uint8_t> chunk;
    const vst::int32 size = BuildChunk(chunk, isPreset);
    if (size <= 0)
    {
        Log("CAEEnv::WriteProgramChunkToFile() no program chunk available");
        return;
    }
    std::string name = GetProductName() + "Bank";
    if (isPreset)
    {
        name = m_pProgramMgr->GetProgramName(m_pProgramMgr->GetCurProgram());
        if (name.empty())
            name = GetProductName() + "Preset";
    }
    CProgramFileIO(*this).Save(chunk.data(), size, isPreset, name);
}

void CAEEnv::ReadProgramChunkFromFile(bool isPreset)
{
    LogF(false, "CAEEnv::ReadProgramChunkFromFile(%s)", isPreset ? "Preset" : "Bank");
    std::vector<unsigned char> chunk;
    if (CProgramFileIO(*this).Load(chunk, isPreset))
        ApplyChunkOrSaySo(chunk, isPreset);
}

void CAEEnv::SetProgramDirty(const CParameter* pParameter)
{
    if (pParameter != nullptr && pParameter->GetStorageClass() == PAR_STORE_PROGRAM &&
        m_pProgramMgr != nullptr)
        m_pProgramMgr->SetDirty(true);
}

// ---- Calls towards the host ----------------------------------------------------------------------------

void CAEEnv::SetEditor(AEffEditor* pEditor)
{
    setEditor(pEditor);
    VstLogF("-> VST::setEditor(%x)", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pEditor)));
}

void CAEEnv::KeepUntilModulesAreGone(std::shared_ptr<void> object)
{
    if (object != nullptr)
        m_keptUntilModulesGone.push_back(std::move(object));
}

void CAEEnv::DeleteEditor()
{
    AEffEditor* pEditor = getEditor();
    if (pEditor == nullptr)
        return;
    setEditor(nullptr); // forgotten before it goes, in case its destructor asks for the editor
    delete pEditor;
}

bool CAEEnv::IsEditorOpen()
{
    return getEditor() != nullptr && getEditor()->isOpen();
}

void CAEEnv::BeginEdit(vst::int32 index)
{
    VstLogF("-> VST::beginEdit(%d)", index);
    AudioEffectX::beginEdit(index);
}

void CAEEnv::EndEdit(vst::int32 index)
{
    VstLogF("-> VST::endEdit(%d)", index);
    AudioEffectX::endEdit(index);
}

void CAEEnv::SetParameterAutomated(CParameter* pParameter, float normalised)
{
    if (pParameter == nullptr)
        return;
    const int index = pParameter->GetAutomatableIndex();
    if (index < 0)
    {
        SetParameterFromEditor(pParameter, pParameter->NormalisedToValue(normalised));
        return;
    }
    VstLogF("-> VST::setParameterAutomated(%d, %f)", index, static_cast<double>(normalised));
    AudioEffect::setParameterAutomated(index, normalised);
}

void CAEEnv::UpdateDisplay()
{
    VstLog("-> VST::updateDisplay()");
    AudioEffectX::updateDisplay();
}

// ---- Clipboard -----------------------------------------------------------------------------------------

vmUiServices& CAEEnv::GetUi()
{
    if (vmUiServices* pUi = m_pUi.load(std::memory_order_acquire))
        return *pUi;
    return *m_pHeadlessUi;
}

std::string CAEEnv::GetChunkClipboardFormat(bool isPreset) const
{
    return "OrvelKade::" + GetProductName() + (isPreset ? "::Preset)" : "::Bank");
}

void CAEEnv::CopyProgramChunkToClipboard(bool isPreset)
{
    LogF(false, "CAEEnv::CopyProgramChunkToClipboard(%s)", isPreset ? "Preset" : "Bank");
    std::vector<std::uint8_t> chunk;
    if (BuildChunk(chunk, isPreset) <= 0)
    {
        Log("CAEEnv::CopyProgramChunkToClipboard() no program chunk available");
        return;
    }
    if (!GetUi().SetClipboardData(GetChunkClipboardFormat(isPreset), chunk))
        Log("CAEEnv::CopyProgramChunkToClipboard() clipboard not available");
}

void CAEEnv::PasteProgramChunkFromClipboard(bool isPreset)
{
    LogF(false, "CAEEnv::PasteProgramChunkFromClipboard(%s)", isPreset ? "Preset" : "Bank");
    std::vector<std::uint8_t> chunk;
    const vmUiServices::ClipboardRead read =
        GetUi().GetClipboardData(GetChunkClipboardFormat(isPreset), chunk);
    if (read == vmUiServices::ClipboardRead::kUnavailable)
    {
        Log("CAEEnv::PasteProgramChunkFromClipboard() clipboard not available");
        return;
    }
    if (read != vmUiServices::ClipboardRead::kOk)
        chunk.clear();
    ApplyChunkOrSaySo(chunk, isPreset);
}
