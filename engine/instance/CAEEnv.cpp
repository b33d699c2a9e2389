// CAEEnv: its number, construction, services and teardown. Its host calls, parameters' hand-over, log and
// programs live in CAEEnvHostCalls.cpp, CAEEnvParameters.cpp, CAEEnvLog.cpp and CAEEnvPrograms.cpp.

#include "engine/instance/CAEEnv.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/services/vmCpuDetector.h"
#include "engine/core/services/vmPrimeNumbers.h"
#include "engine/core/signal/CSignalFlowMgr.h"
#include "engine/dsp/CNoise.h"
#include "engine/dsp/osc/CConversionTableMgr.h"
#include "engine/dsp/osc/vmBandlimitedImpulseTableMgr.h"
#include "engine/dsp/osc/vmPwmCoeffTable.h"
#include "engine/dsp/osc/vmSquarePhaseDistortionCoeffTable.h"
#include "engine/modulation/CModulationSourceStateMgr.h"
#include "engine/voice/filter/CVcfCoeffTableMgr.h"
#include "platform/os/FileClaim.h"
#include "platform/os/UserDataDirectory.h"

#include <algorithm>
#include <ctime>

namespace
{
// Counts up for the whole process and is never reset here. It is atomic so that instances built at
// the same time on different threads draw different numbers; the first drawn is 0.
std::atomic<int> g_nextInstanceNumber{0};

// Numbers an instance tries for its log files before it logs nothing.
constexpr int kMaxLogNumberAttempts = 1000;
} // namespace

int CAEEnv::PeekNextInstanceNumber()
{
    // Reads without reserving: an instance built after this call may draw the number before the
    // caller makes use of it.
    return g_nextInstanceNumber.load();
}

CAEEnv::CAEEnv(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor)
    : CAEEnv(hostCallback, descriptor, kRootContainerId, descriptor.m_productString, g_layoutAllParameters)
{
}

// The order of the body matters. The log opens first because every later step writes to it, the
// sample rate is set before the services that receive its record, and the services exist before
// the root container is attached to their container manager.
CAEEnv::CAEEnv(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor, int rootId,
               const std::string& rootName, const CLayoutRow* pRootLayout)
    : AudioEffectX(hostCallback, descriptor.m_numPrograms, descriptor.m_numParams),
      CParamContainer(nullptr, rootId, rootName, pRootLayout),
      m_pDescriptor(std::make_unique<CPlugInDescriptor>(descriptor)),
      m_hostParameterChanges(descriptor.m_numParams), m_parameterReadLog(descriptor.m_numParams),
      m_parameterAutomationLog(descriptor.m_numParams), m_pHeadlessUi(std::make_unique<vmHeadlessUi>(this))
{
    // Seeded before BuildServices, which passes this generator to CNoise.
    m_random.Seed(static_cast<unsigned>(std::time(nullptr)));
    // Both branches draw from the same counter. With logging on, one instance may use up several
    // numbers, because ClaimLogFiles skips those whose files are held.
    if (m_pDescriptor->m_logging)
        OpenLogFiles(); // numbers the instance
    else
        m_instanceNumber = g_nextInstanceNumber++;

    Log("CAEEnv::CAEEnv()");
    DeclareToHost();

    Log("CAEEnv::CAEEnv() 1");
    m_sampleRateInfo.Set(CSampleRateInfo::kDefaultSampleRate);
    // The qualified call goes straight to the base class and passes over this class's own
    // setSampleRate, as no service exists yet at this point.
    AudioEffectX::setSampleRate(CSampleRateInfo::kDefaultSampleRate);
    m_sampleRate.store(CSampleRateInfo::kDefaultSampleRate);
    VstLogF("-> VST::setSampleRate(%.0f)", static_cast<double>(CSampleRateInfo::kDefaultSampleRate));

    Log("CAEEnv::CAEEnv() 2");
    BuildServices();

    Log("CAEEnv::CAEEnv() 3");
    // Needs BuildServices to have run: until then the manager pointer is null.
    AttachToEnvironment(this, m_pParamContainerMgr.get());
    Log("CAEEnv::CAEEnv() 4");
    // Inside a constructor a virtual call stops at the class under construction, so an override of
    // suspend in a derived class does not run here.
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
    // Has to come before DeleteServices, which leaves the container manager pointer null.
    LogF(false, "CAEEnv::~CAEEnv() %d automatable parameters", m_pParamContainerMgr->GetAutomatableCount());
    Log("CAEEnv::~CAEEnv() 1");
    // Done by hand rather than left to the members' destructors, which would run in reverse order
    // of declaration and only after the log is closed.
    DeleteServices();
    Log("CAEEnv::~CAEEnv() ok");
    // The root container's own parameters go while the log and its lock still exist.
    DeleteParameters();
    // Stays last, since the steps above still write lines.
    CloseLogFiles();
}

// Each getter returns null until its service's line here has run, so a constructor that is handed
// this environment can only reach the services built above it. The line logged after each step
// shows how far construction came. The filters' table manager is missing on purpose:
// GetVcfCoeffTableMgr builds it on demand.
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
    // The scheduler gets the address of a member of this object, which outlives it because
    // DeleteServices deletes the scheduler first.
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

// Not the reverse of BuildServices: the modules go early, while the scheduler, MIDI, synchronizer,
// signal flow and DSP tables still exist for their destructors. The prime numbers and the CPU
// detector are already gone by then, so a module's destructor must not count on either.
void CAEEnv::DeleteServices()
{
    m_pPrimeNumbers.reset();
    Log("CAEEnv::~CAEEnv() delete m_pPrimeNumbers ok");
    m_pCpuDetector.reset();
    Log("CAEEnv::~CAEEnv() delete m_pCpuDetector ok");
    // reset() stores null before it deletes, so GetParamContainerMgr() already returns null while
    // the modules' destructors run.
    m_pParamContainerMgr.reset(); // deletes every module that is a container
    Log("CAEEnv::~CAEEnv() delete m_pParamContainerMgr ok");
    // Popped one at a time because clear() promises no order. Each pop gives up only this owner's
    // share; an object with another owner lives on.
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
    // Still null if no filter asked for it, which reset() accepts. A later GetVcfCoeffTableMgr()
    // would build it anew.
    m_pVcfCoeffTableMgr.reset();
    Log("CAEEnv::~CAEEnv() delete m_pVcfCoeffTableMgr ok");
    // Ends the life of every chunk buffer that getChunk handed out.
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

void CAEEnv::ClaimLogFiles()
{
    // Numbers restart in every process: the instance takes the next one whose files no other instance, of
    // this process or another (a second host, a plug-in scanner), holds while it lives.
    const std::string directory = GetUserDataDirectory();
    // If every attempt fails, the instance keeps the last number drawn and has no log files:
    // starting from 0, it tries 0 to 999 and stays 999.
    for (int attempt = 0; attempt < kMaxLogNumberAttempts; ++attempt)
    {
        m_instanceNumber = g_nextInstanceNumber++;
        // Without a directory there is nothing to claim, so the first number drawn stands.
        if (directory.empty())
            return;
        const FileClaim log = OpenLogFile(directory, "%s_%d_Log.txt", m_instanceNumber, m_pLogFile);
        // Only a file held by another instance justifies a new number; after any other result this
        // one is kept.
        if (log == FileClaim::kHeldByOther)
            continue;
        const FileClaim vst = OpenLogFile(directory, "%s_%d_Vst.txt", m_instanceNumber, m_pVstLogFile);
        if (vst != FileClaim::kHeldByOther)
            return;
        // Its owner is just closing its files (the log first): the number is not free yet.
        if (m_pLogFile != nullptr)
            std::fclose(m_pLogFile);
        // Cleared so that no closed file stays behind in the member if this was the last attempt.
        m_pLogFile = nullptr;
    }
}

// ---- Other operations ----------------------------------------------------------------------------------

void CAEEnv::AddOutputPin(const char* label, vst::int32 flags)
{
    // Pins beyond kMaxOutputPins are dropped without a message.
    if (m_pinCount >= kMaxOutputPins)
        return;
    // The text is copied, so the caller's buffer may go afterwards; a null label becomes an empty
    // one.
    m_pinLabels[m_pinCount] = label != nullptr ? label : "";
    m_pinFlags[m_pinCount] = flags;
    ++m_pinCount;
}

void CAEEnv::AddSuspendResumeListener(CSuspendResumeListener* listener)
{
    if (listener == nullptr)
        return;
    // A listener registered twice is kept once, at its first position, so one removal is enough.
    if (std::find(m_suspendResumeListeners.begin(), m_suspendResumeListeners.end(), listener) ==
        m_suspendResumeListeners.end())
        m_suspendResumeListeners.push_back(listener);
}

CVcfCoeffTableMgr* CAEEnv::GetVcfCoeffTableMgr()
{
    // Check and creation take no lock, so the first call must not race with another.
    if (m_pVcfCoeffTableMgr == nullptr)
    {
        m_pVcfCoeffTableMgr = std::make_unique<CVcfCoeffTableMgr>(this, m_sampleRateInfo);
        Log("CAEEnv::GetVcfCoeffTableMgr() CVcfCoeffTableMgr ok");
    }
    return m_pVcfCoeffTableMgr.get();
}

const CConversionTable* CAEEnv::GetConversionTable(int index) const
{
    // Null before BuildServices has made the manager and after DeleteServices has deleted it.
    return m_pConversionTableMgr != nullptr ? m_pConversionTableMgr->GetTable(index) : nullptr;
}

void CAEEnv::RemoveSuspendResumeListener(CSuspendResumeListener* listener)
{
    const auto found = std::find(m_suspendResumeListeners.begin(), m_suspendResumeListeners.end(), listener);
    if (found == m_suspendResumeListeners.end())
        return;
    // Told before the erase, while the iterator still gives the index. Erasing index 0 of three
    // moves the listener at 1 down to 0, and a walk under way has to allow for that shift.
    m_suspendResumeWalker.OnRemoved(static_cast<int>(found - m_suspendResumeListeners.begin()));
    m_suspendResumeListeners.erase(found);
}

void CAEEnv::KeepUntilModulesAreGone(std::shared_ptr<void> object)
{
    // A shared_ptr<void> remembers how to delete the original type, so unrelated objects can share
    // this list.
    if (object != nullptr)
        m_keptUntilModulesGone.push_back(std::move(object));
}
