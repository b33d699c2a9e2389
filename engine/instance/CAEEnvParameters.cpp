// CAEEnv: parameters by host index, and the host's and the editor's changes handed over to the blocks.

#include "engine/instance/CAEEnv.h"

#include "engine/core/env/CEditorMirrorSink.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/vmHostText.h"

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

// ---- The editor's changes ---------------------------------------------------------------------------------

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
        m_pEditorChanges->Drain([](CParameter& parameter, float value, bool markDirty)
                                { parameter.SetValue(value, PAR_MIDI_KEEP, true, markDirty); },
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
    SetParameterFromEditor(pParameter, value, true);
}

void CAEEnv::SetParameterFromEditor(CParameter* pParameter, float value, bool markDirty)
{
    if (pParameter == nullptr)
        return;
    if (!HandsOverToBlocks() || m_pEditorChanges == nullptr ||
        !m_pEditorChanges->PostValue(*pParameter, value, markDirty))
    {
        // No block renders (or this thread renders them): the lock is free.
        wxCriticalSectionLocker lock(m_programLock);
        pParameter->SetValue(value, PAR_MIDI_KEEP, true, markDirty);
    }
    if (m_pMirrorSink != nullptr)
        m_pMirrorSink->OnEditorValue(*pParameter);
}

void CAEEnv::RequestMidiFromEditor(CParameter* pParameter, EMidiRequest request)
{
    if (pParameter == nullptr)
        return;
    if (!HandsOverToBlocks() || m_pEditorChanges == nullptr ||
        !m_pEditorChanges->PostMidiRequest(*pParameter, request))
    {
        wxCriticalSectionLocker lock(m_programLock);
        ApplyMidiRequest(*pParameter, request);
    }
    if (m_pMirrorSink != nullptr)
        m_pMirrorSink->OnMidiRequest(*pParameter, request);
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
