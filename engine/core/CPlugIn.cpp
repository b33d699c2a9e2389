#include "engine/core/CPlugIn.h"

#include "engine/core/CGlobalParamMgr.h"
#include "engine/core/CMidiEventListener.h"
#include "engine/core/CProgramParameter.h"
#include "engine/core/CScheduler.h"
#include "engine/core/CSynchronizer.h"
#include "engine/core/vmFactoryBank.h"
#include "engine/core/vmFloatModeGuard.h"

#include <algorithm>

CPlugIn::CPlugIn(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor)
    : CAEEnv(hostCallback, descriptor)
{
    // The order is part of the program format: host parameter indices follow the order in which the modules
    // create their automatable parameters. Modules appear in the order their choice lists and routing need.
    LogStep("1");
    for (int pin = 0; pin < descriptor.m_numOutputs; ++pin)
        AddOutputPin("Vmol", vst::kVstPinIsStereo);

    m_pGlobalParams = new CGlobalParamMgr(this, CGlobalParamMgr::kContainerId, this);
    LogStep("2");
    LogStep("3"); // the wave lab joins here
    for (int i = 0; i < kProgramParameterCount; ++i)
    {
        m_pProgramParameters[i] = new CProgramParameter(this, kFirstProgramParameterId + i);
        m_pProgramParameters[i]->SetController(kFirstProgramController + i);
    }
    LogStep("4");
    // The LFOs, sequencers, ADSRs, envelopes and random sources, then their choice lists, join here.
    LogStep("4.3");
    LogStep("4.4");
    LogStep("5");   // modulation units
    LogStep("5.1"); // wave shapers
    LogStep("6");   // oscillators and their buddy connectors
    LogStep("7");   // filters
    LogStep("8");   // voices
    LogStep("9");   // effect slots
    LogStep("10");  // output bus
    // The routing tables are filled once every module they name exists.
    LogStep("11");
    LogStep("12"); // factory bank
    const vmFactoryBank factoryBank = GetFactoryBank();
    SetDefaultProgramBank(factoryBank.data, static_cast<long long>(factoryBank.size));
    LogStep("13"); // editor environment
    LogStep("14");
    // The held tick of silence the host receives first, as after every rendered tick.
    m_heldFrames = GetSampleRateInfo().GetSamplesPerTick();
    FinishConstruction();
    Log("CPlugIn::CPlugIn() ok", true);
}

CPlugIn::~CPlugIn()
{
    Log("CPlugIn::~CPlugIn() 1", true);
    SaveGlobalSettings();
    // Containers (the global parameters, the program parameters and every module) end with the container
    // manager when the environment deletes it.
    Log("CPlugIn::~CPlugIn() ok", true);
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
    // Voices, wheel mode, gain and high pass reach the voices and the output bus; pitch, detune, wheel and
    // tuning range reach the oscillators, once those modules exist.
    default:
        break;
    }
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

void CPlugIn::processReplacing(float** /*inputs*/, float** outputs, vst::int32 sampleFrames)
{
    if (outputs == nullptr || sampleFrames <= 0)
        return;
    if (IsLoading())
    {
        // Time stands still while a program is applied: the held frames wait for the next block.
        WriteSilence(outputs, sampleFrames);
        return;
    }
    const vmFloatModeGuard floatMode;
    wxCriticalSectionLocker lock(GetProgramLock());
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
    const int frames = std::min(m_heldFrames, wanted);
    for (int channel = 0; channel < m_effect.numOutputs; ++channel)
    {
        if (outputs[channel] != nullptr)
            std::fill(outputs[channel] + offset, outputs[channel] + offset + frames, 0.0f);
    }
    m_heldFrames -= frames;
    return frames;
}

void CPlugIn::PassTime(int frames)
{
    GetMidi()->DispatchEvents(frames);
    GetSync()->DispatchEvents(frames);
    GetScheduler()->Advance(frames);
}

void CPlugIn::RenderSubBlock()
{
    m_heldFrames = GetSampleRateInfo().GetSamplesPerTick();
}
