// CAEEnv: its binding to the host, the host's calls and the calls towards the host.

#include "engine/instance/CAEEnv.h"

#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/vmHostText.h"
#include "platform/vst/AEffEditor.h"

#include <algorithm>

namespace
{
// A parameter the host has not set for this long of rendered audio has stopped moving: its run of
// automation ends with a summary line. Long enough that automation with short pauses stays one run.
constexpr double kAutomationQuietSeconds = 1.0;
} // namespace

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

// ---- Calls towards the host ----------------------------------------------------------------------------

void CAEEnv::SetEditor(AEffEditor* pEditor)
{
    setEditor(pEditor);
    VstLogF("-> VST::setEditor(%x)", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pEditor)));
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
