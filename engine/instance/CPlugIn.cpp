#include "engine/instance/CPlugIn.h"

#include "engine/core/env/CEditorMirrorSink.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CBuddyConnector.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/programs/vmFactoryBank.h"
#include "engine/core/services/vmFloatModeGuard.h"
#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CGuiHyperlinkMgr.h"
#include "engine/instance/CGuiWindowContainer.h"
#include "engine/instance/CPlugInRouting.h"
#include "engine/instance/CProgramParameter.h"
#include "engine/modulation/CKeyboardModSource.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "engine/modulation/vmModulationChoices.h"
#include "engine/modulation/vmRandomModSource.h"
#include "engine/modulation/wavelab/CWaveLab.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/osc/CVco.h"
#include "engine/voice/recorder/CAudioRecorder.h"
#include "engine/voice/vmOutputBus.h"

#include <algorithm>
#include <string>

namespace
{
// Link buttons between neighbouring oscillators, in pixels.
constexpr int kBuddyButtonWidth = 6;
constexpr int kBuddyButtonHeight = 11;
} // namespace

CPlugIn::CPlugIn(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor)
    : CAEEnv(hostCallback, descriptor)
{
    // The order is part of the program format: host parameter indices follow the order in which the modules
    // create their automatable parameters. Modules appear in the order their choice lists and routing need.
    LogStep("1");
    for (int pin = 0; pin < descriptor.m_numOutputs; ++pin)
        AddOutputPin("Vmol", vst::kVstPinIsStereo);
    m_pRecorder = std::make_unique<CAudioRecorder>(this);

    m_pGlobalParams = new CGlobalParamMgr(this, CGlobalParamMgr::kContainerId, this);
    LogStep("2");
    LogStep("3");
    // Before the oscillators, which take its rows and wave sets.
    m_pWaveLab = new CWaveLab(this, CWaveLab::kContainerId, m_pRebuildService);
    for (int i = 0; i < kProgramParameterCount; ++i)
    {
        m_pProgramParameters[i] = new CProgramParameter(this, kFirstProgramParameterId + i);
        m_pProgramParameters[i]->SetController(kFirstProgramController + i);
    }
    LogStep("4");
    // The editor's own windows: only their places live here, in the global settings.
    m_pInfoWindow = new CGuiWindowContainer(this, CGuiWindowContainer::kInfoContainerId, "Virmol Info",
                                            CGuiWindowContainer::kInfoLayout);
    m_pKeyboardWindow = new CGuiWindowContainer(this, CGuiWindowContainer::kKeyboardContainerId, "Keyboard",
                                                CGuiWindowContainer::kKeyboardLayout);
    m_pPropertiesWindow =
        new CGuiWindowContainer(this, CGuiWindowContainer::kPropertiesContainerId, "Virmol Gui Properties",
                                CGuiWindowContainer::kPropertiesLayout);
    m_pProgramsWindow = new CGuiWindowContainer(this, CGuiWindowContainer::kProgramsContainerId, "Programs",
                                                CGuiWindowContainer::kProgramsLayout);
    m_pKeyboardSources = std::make_unique<CKeyboardModSource>(this);
    for (int i = 0; i < vmModulationIds::kLfoCount; ++i)
    {
        m_pLfos[i] = new CLfo(this, CLfo::kContainerIds[i], i == 0 ? CLfo::kLayoutFirst : CLfo::kLayoutOther,
                              std::to_string(i + 1), CLfo::kInstrumentMaxRateHz, true, true);
        m_pLfos[i]->SetCustomWaves(CWaveLab::kWaveRows, m_pWaveLab->GetWaveSets(), CWaveLab::kWaveCount);
    }
    int sequencerIds[vmModulationIds::kAdsrCount];
    for (int i = 0; i < vmModulationIds::kAdsrCount; ++i)
        sequencerIds[i] = MakeContainerId(CAdsr::kContainerIds[i], CAdsr::kSequencerChildIndex);
    m_pSequencerMgr = new vmMonoSequencerMgr(this, vmMonoSequencerMgr::kContainerId, sequencerIds,
                                             vmModulationIds::kAdsrCount);
    for (int i = 0; i < vmModulationIds::kAdsrCount; ++i)
        m_pAdsrs[i] =
            new CAdsr(this, CAdsr::kContainerIds[i], i == 0 ? CAdsr::kLayoutFirst : CAdsr::kLayoutOther,
                      std::to_string(i + 1), m_pSequencerMgr, true);
    m_pEnvelopeMgr = new CEnvelopeMgr(this, CEnvelopeMgr::kContainerId);
    for (int i = 0; i < kRandomSourceCount; ++i)
        m_pRandomSources[i] =
            std::make_unique<vmRandomModSource>(this, vmModulationIds::kFirstRandomNumber + i);
    BuildChoiceLists();
    LogStep("4.3");
    CModulationTargetMgr* const lfoTargets[vmModulationIds::kLfoCount] = {m_pLfos[0], m_pLfos[1], m_pLfos[2],
                                                                          m_pLfos[3]};
    BuildModulationTargetList(m_targetChoices, lfoTargets);
    LogStep("4.4");
    for (int i = 0; i < vmModulationIds::kUnitCount; ++i)
        m_pUnits[i] = new CModulationUnit(this, vmModulationIds::kFirstUnitContainer + i,
                                          CModulationUnit::kMatrixLayout, &m_sourceChoices, &m_sourceChoices,
                                          &m_targetChoices, &m_unitList);
    LogStep("5");
    LogStep("5.1");
    m_pWaveShaperMgr = new vmWaveShaperMgr(this, vmWaveShaperMgr::kContainerId, vmWaveShaperMgr::kShaperCount,
                                           m_pRebuildService);
    BuildOscillators();
    for (int i = 0; i + 1 < kOscillatorCount; ++i)
        new CBuddyConnectorMgr(this, CVco::kFirstBuddyContainerId + i, CVco::kBuddyLayout, m_pOscillators[i],
                               m_pOscillators[i + 1], false, kBuddyButtonWidth, kBuddyButtonHeight);
    LogStep("6");
    LogStep("7"); // filters
    m_pFilters[0] = new CVcf(this, CVcf::kSynthFilter1Id, CVcf::kFilter1Layout, &m_sourceChoices,
                             &m_sourceChoices, GetOutputChoices(ERoutingTable::Filter1));
    m_pFilters[0]->SetName("Filter 1");
    m_pFilters[1] = new CVcf(this, CVcf::kSynthFilter2Id, CVcf::kFilter2Layout, &m_sourceChoices,
                             &m_sourceChoices, GetOutputChoices(ERoutingTable::Filter2));
    m_pFilters[1]->SetName("Filter 2");
    // The voices take their channels from the modules built before them.
    CPolySynthModules voiceModules;
    voiceModules.pKeyboard = m_pKeyboardSources.get();
    for (CVco* pOscillator : m_pOscillators)
        voiceModules.oscillators.Add(pOscillator);
    for (const auto& random : m_pRandomSources)
        voiceModules.randomSources.Add(random.get());
    // Each voice ticks its sequencers' senders before its ADSRs.
    for (int i = 0; i < m_pSequencerMgr->GetSequencerCount(); ++i)
        voiceModules.sequencers.Add(m_pSequencerMgr->GetSequencer(i));
    for (CAdsr* pAdsr : m_pAdsrs)
        voiceModules.adsrs.Add(pAdsr);
    for (CVcf* pFilter : m_pFilters)
        voiceModules.filters.Add(pFilter);
    for (int i = 0; i < CEnvelopeMgr::kEnvelopeCount; ++i)
        voiceModules.envelopes.Add(m_pEnvelopeMgr->GetEnvelope(i));
    m_pPolySynth = new CPolySynth(this, CPolySynth::kContainerId, voiceModules);
    LogStep("8");
    for (int i = 0; i < kEffectSlotCount; ++i)
    {
        const auto table = static_cast<ERoutingTable>(static_cast<int>(ERoutingTable::Effect1) + i);
        m_pEffectSlots[i] = new CEffectMgr(this, kFirstEffectSlotId + i, CEffectMgr::kSlotLayout,
                                           &m_sourceChoices, GetOutputChoices(table));
        m_pEffectSlots[i]->SetTitle("Effect " + std::to_string(i + 1));
        m_pEffectSlots[i]->SetCustomWaves(CWaveLab::kWaveRows, m_pWaveLab->GetWaveSets(),
                                          CWaveLab::kWaveCount);
    }
    LogStep("9");
    m_pOutputBus = std::make_unique<vmOutputBus>(this, SFC_TYPE_DRAIN, "");
    LogStep("10");
    FillRoutingTables();
    LogStep("11");
    if (descriptor.m_factoryBank)
    {
        const vmFactoryBank factoryBank = GetFactoryBank();
        SetDefaultProgramBank(factoryBank.data, static_cast<long long>(factoryBank.size));
    }
    LogStep("12");
    m_pHyperlinks = new CGuiHyperlinkMgr(this, CGuiHyperlinkMgr::kContainerId, "Hyperlink Manager",
                                         g_layoutAllParameters);
    AssignHelpLinks();
    LogStep("13"); // editor environment
    LogStep("14");
    FinishConstruction();
    // Every table was built once above; from here on changes are rebuilt in the background.
    m_pRebuildService->StartWorker();
    Log("CPlugIn::CPlugIn() ok", true);
}

CPlugIn::~CPlugIn()
{
    Log("CPlugIn::~CPlugIn() 1", true);
    // The editor's controls point at the modules and parameters: it goes before any of them (and before
    // the global settings are saved, so that what it stores on closing is in them).
    DeleteEditor();
    // A recording still running is finished, its file complete, while the log and the lock it uses exist.
    m_pRecorder.reset();
    m_pRebuildService->StopWorker();
    // The container manager deletes the sequencers (built first) before the ADSRs whose channels listen to
    // their trigger senders: the channels leave the senders while both still exist.
    for (CAdsr* pAdsr : m_pAdsrs)
    {
        if (pAdsr == nullptr)
            continue;
        pAdsr->GetMonoChannel()->SetTriggerSender(nullptr);
        for (int i = 0; i < pAdsr->GetChannelCount(); ++i)
            pAdsr->GetChannel(i)->SetTriggerSender(nullptr);
    }
    SaveGlobalSettings();
    // The containers (the global parameters, the program parameters and every module) end with the
    // container manager when the environment deletes it. The voices and units point at the keyboard and
    // random sources and send into the output bus, which are no containers: those go right after them.
    KeepUntilModulesAreGone(std::shared_ptr<CKeyboardModSource>(std::move(m_pKeyboardSources)));
    KeepUntilModulesAreGone(std::shared_ptr<vmOutputBus>(std::move(m_pOutputBus)));
    for (auto& random : m_pRandomSources)
        KeepUntilModulesAreGone(std::shared_ptr<vmRandomModSource>(std::move(random)));
    Log("CPlugIn::~CPlugIn() ok", true);
}

void CPlugIn::BuildChoiceLists()
{
    vmModulationSources sources;
    for (int i = 0; i < vmModulationIds::kKeyboardCount; ++i)
        sources.keyboard[i] = m_pKeyboardSources->GetSource(i);
    for (int i = 0; i < kRandomSourceCount; ++i)
        sources.random[i] = m_pRandomSources[i].get();
    for (int i = 0; i < vmModulationIds::kAdsrCount; ++i)
        sources.adsr[i] = m_pAdsrs[i];
    for (int i = 0; i < vmModulationIds::kLfoCount; ++i)
        sources.lfo[i] = m_pLfos[i];
    for (int i = 0; i < kProgramParameterCount; ++i)
        sources.programParameter[i] = m_pProgramParameters[i]->GetModulationSource();
    for (int i = 0; i < vmModulationIds::kEnvelopeCount; ++i)
        sources.envelope[i] = m_pEnvelopeMgr->GetEnvelope(i);
    BuildModulationSourceList(m_sourceChoices, sources);
    BuildAdsrChoiceList(m_adsrChoices, sources);
}

void CPlugIn::FillRoutingTables()
{
    // Stages whose modules are not built yet stay without target; modules choose from these tables by id.
    CSignalFlowComponent* const targets[kRoutingTargetCount] = {m_pFilters[0],     m_pFilters[1],
                                                                m_pEffectSlots[0], m_pEffectSlots[1],
                                                                m_pEffectSlots[2], m_pOutputBus.get()};
    for (int table = 0; table < kRoutingTableCount; ++table)
        FillRoutingTable(static_cast<ERoutingTable>(table), targets, m_routingTables[table]);
    for (int i = 0; i < kEffectSlotCount; ++i)
        m_pEffectSlots[i]->ConnectOutputs(&m_routingTables[static_cast<int>(ERoutingTable::Effect1) + i]);
    for (CVco* pOscillator : m_pOscillators)
        pOscillator->ConnectOutputs(&m_routingTables[static_cast<int>(ERoutingTable::Oscillators)]);
    m_pFilters[0]->SetOutputTargetList(&m_routingTables[static_cast<int>(ERoutingTable::Filter1)]);
    m_pFilters[1]->SetOutputTargetList(&m_routingTables[static_cast<int>(ERoutingTable::Filter2)]);
}

void CPlugIn::BuildOscillators()
{
    static const char* const kNames[kOscillatorCount] = {"OSC 1", "OSC 2", "OSC 3"};
    for (int i = 0; i < kOscillatorCount; ++i)
    {
        CVco::BuildModeLists(i + 1, m_pOscillators, m_modTypeChoices[i], m_mixTypeChoices[i]);
        m_pOscillators[i] = new CVco(this, CVco::kFirstContainerId + i, i + 1, m_pWaveShaperMgr,
                                     &m_sourceChoices, &m_modTypeChoices[i], &m_mixTypeChoices[i],
                                     &m_adsrChoices, GetOutputChoices(ERoutingTable::Oscillators));
    }
    for (int i = 0; i < kOscillatorCount; ++i)
    {
        m_pOscillators[i]->SetCustomWaves(CWaveLab::kWaveRows, m_pWaveLab->GetWaveSets(),
                                          CWaveLab::kWaveCount);
        m_pOscillators[i]->SetName(kNames[i]);
    }
    // The global settings were set before the oscillators existed.
    for (const int id : {CGlobalParamMgr::kPitchId, CGlobalParamMgr::kDetuneId,
                         CGlobalParamMgr::kWheelRangeId, CGlobalParamMgr::kTuneRangeId})
    {
        if (const CParameter* pParameter = m_pGlobalParams->FindParameter(id))
            ApplyGlobalsToOscillators(id, pParameter->GetValue());
    }
}

void CPlugIn::AssignHelpLinks()
{
    constexpr int kProduct = CGuiHyperlinkMgr::kProductLink;
    for (CVco* pOscillator : m_pOscillators)
        pOscillator->SetHelpLink(kProduct, "/oscillators");
    for (CVcf* pFilter : m_pFilters)
        pFilter->SetHelpLink(kProduct, "/filters");
    // The managers hand their pages on to every envelope, sequencer, shaper and custom wave.
    m_pEnvelopeMgr->SetHelpLink(kProduct, "/envelopes");
    m_pSequencerMgr->SetHelpLink(kProduct, "/mini-sequencers");
    m_pWaveShaperMgr->SetHelpLink(kProduct, "/wave-shapers");
    m_pWaveLab->SetHelpLink(kProduct, "/custom-waves");
}

void CPlugIn::ApplyGlobalsToOscillators(int id, float value)
{
    for (int i = 0; i < kOscillatorCount; ++i)
    {
        CVco* pOscillator = m_pOscillators[i];
        if (pOscillator == nullptr)
            continue;
        if (id == CGlobalParamMgr::kPitchId)
            pOscillator->SetPitchFactor(value);
        else if (id == CGlobalParamMgr::kDetuneId)
            pOscillator->SetDetune(CVco::DetuneOffsetHz(i + 1, value));
        else if (id == CGlobalParamMgr::kWheelRangeId)
            pOscillator->SetWheelRange(static_cast<int>(value) + 1);
        else if (id == CGlobalParamMgr::kTuneRangeId)
            pOscillator->SetTuneRange(static_cast<int>(value));
    }
}

void CPlugIn::LogStep(const char* step)
{
    LogF(true, "CPlugIn::CPlugIn() %s", step);
}

void CPlugIn::OnValueChanged(int id, float value)
{
    switch (id)
    {
    case CGlobalParamMgr::kTempoId:
        GetSync()->SetTempo(value);
        break;
    // The global parameters exist before the voices and the output bus: values set during construction
    // wait for the programs applied once every module exists.
    case CGlobalParamMgr::kVoicesId:
        if (m_pPolySynth != nullptr)
            m_pPolySynth->SetVoiceCount(static_cast<int>(value) + 1);
        break;
    case CGlobalParamMgr::kWheelModeId:
        if (m_pPolySynth != nullptr)
            m_pPolySynth->SetRunMode(static_cast<int>(value));
        break;
    case CGlobalParamMgr::kGainId:
        if (m_pOutputBus != nullptr)
            m_pOutputBus->SetMasterGain(value);
        break;
    case CGlobalParamMgr::kHighPassId:
        if (m_pOutputBus != nullptr)
            m_pOutputBus->SetHighPass(NormToFrequency(value));
        break;
    case CGlobalParamMgr::kPitchId:
    case CGlobalParamMgr::kDetuneId:
    case CGlobalParamMgr::kWheelRangeId:
    case CGlobalParamMgr::kTuneRangeId:
        ApplyGlobalsToOscillators(id, value);
        break;
    default:
        break;
    }
}

void CPlugIn::ToggleRecording()
{
    // A mirror records nothing: the instance the host plays does, and the sink asks it to.
    if (CEditorMirrorSink* sink = GetMirrorSink())
    {
        sink->OnRecorderToggle();
        return;
    }
    m_pRecorder->ToggleRecording(GetProgramMgr()->GetProgramName(GetProgramMgr()->GetCurProgram()));
}

bool CPlugIn::IsRecording() const
{
    if (const CEditorMirrorSink* sink = GetMirrorSink())
        return sink->IsPlugInRecording();
    return m_pRecorder->IsRecording();
}

CParameter* CPlugIn::GetDescriptionParameter() const
{
    return m_pGlobalParams->GetDescriptionParameter();
}

void CPlugIn::WriteSilence(float** outputs, vst::int32 sampleFrames) const
{
    for (int channel = 0; channel < m_effect.numOutputs; ++channel)
    {
        if (outputs[channel] != nullptr)
            std::fill(outputs[channel], outputs[channel] + sampleFrames, 0.0f);
    }
}

void CPlugIn::setProgram(vst::int32 program)
{
    const EngineHold fadedOut(*this);
    CAEEnv::setProgram(program);
    m_pRebuildService->RunPending();
}

bool CPlugIn::ReadChunk(const void* data, vst::int32 byteSize, bool isPreset)
{
    const EngineHold fadedOut(*this);
    const bool read = CAEEnv::ReadChunk(data, byteSize, isPreset);
    m_pRebuildService->RunPending();
    return read;
}

void CPlugIn::DropHeldOutput()
{
    if (m_pOutputBus != nullptr) // a program set while the modules are still being built
        m_pOutputBus->SilenceBufferedFrames();
}

void CPlugIn::processReplacing(float** /*inputs*/, float** outputs, vst::int32 sampleFrames)
{
    if (outputs == nullptr || sampleFrames <= 0)
        return;
    const RealTimeCall realTime;
    CAudioThreadGate::BlockScope gate(GetAudioThreadGate());
    if (gate.GetMode() == CAudioThreadGate::EBlock::kSilent || IsLoading())
    {
        // Time stands still while a program or rate is applied: the held frames wait for the next block.
        WriteSilence(outputs, sampleFrames);
        return;
    }
    RenderBlock(outputs, sampleFrames);
    gate.FadeOutput(outputs, m_effect.numOutputs, sampleFrames, GetSampleRateInfo().GetSampleRate());
}

void CPlugIn::RenderBlock(float** outputs, vst::int32 sampleFrames)
{
    const vmFloatModeGuard floatMode;
    RunBlockLockHook();
    wxCriticalSectionLocker lock(GetProgramLock());
    if (IsLoading())
    {
        // A program began to apply between the check above and the lock: its values are half set.
        WriteSilence(outputs, sampleFrames);
        return;
    }
    PrepareBlock(sampleFrames);

    int written = CopyToHost(outputs, 0, sampleFrames);
    PassTime(written);
    while (written < sampleFrames)
    {
        RenderSubBlock();
        const int copied = CopyToHost(outputs, written, sampleFrames - written);
        PassTime(copied);
        written += copied;
    }
}

int CPlugIn::CopyToHost(float** outputs, int offset, int wanted)
{
    float* pLeft = outputs[0] != nullptr ? outputs[0] + offset : nullptr;
    float* pRight = m_effect.numOutputs > 1 && outputs[1] != nullptr ? outputs[1] + offset : nullptr;
    return m_pOutputBus->CopyToHost(&pLeft, &pRight, &wanted);
}

int CPlugIn::GetHeldFrames() const
{
    return m_pOutputBus->GetBufferedFrames();
}

void CPlugIn::PassTime(int frames)
{
    GetMidi()->DispatchEvents(frames);
    GetSync()->DispatchEvents(frames);
    GetScheduler()->Advance(frames);
}

void CPlugIn::RenderSubBlock()
{
    for (CEffectMgr* slot : m_pEffectSlots)
        slot->ClearInputBlocks();
    m_pOutputBus->ClearInput();
    m_pPolySynth->ProcessVoices();
    // In slot order: each adds into a later slot or the output bus.
    for (CEffectMgr* slot : m_pEffectSlots)
        slot->Process();
    m_pOutputBus->FinishTick();
    m_pRecorder->PutBlock(m_pOutputBus->GetBusBlock());
}
