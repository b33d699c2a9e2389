#include "engine/core/CPlugIn.h"

#include "engine/core/CMidiEventListener.h"
#include "engine/core/CScheduler.h"
#include "engine/core/CSynchronizer.h"
#include "engine/core/vmFloatModeGuard.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/vmOutputBus.h"

#include <algorithm>

CPlugIn::CPlugIn(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor)
    : CAEEnv(hostCallback, descriptor)
{
    Log("CPlugIn::CPlugIn()", true);
    for (int pin = 0; pin < descriptor.m_numOutputs; ++pin)
        AddOutputPin("Vmol", vst::kVstPinIsStereo);
    // The voices take their channels from the modules built before them.
    CPolySynthModules voiceModules;
    m_pPolySynth = new CPolySynth(this, CPolySynth::kContainerId, voiceModules);
    Log("CPlugIn::CPlugIn() 8", true);
    m_pOutputBus = std::make_unique<vmOutputBus>(this, SFC_TYPE_DRAIN, "");
    Log("CPlugIn::CPlugIn() 10", true);
    Log("CPlugIn::CPlugIn() ok", true);
}

CPlugIn::~CPlugIn()
{
    Log("CPlugIn::~CPlugIn()", true);
    m_pOutputBus.reset();
    Log("CPlugIn::~CPlugIn() ok", true);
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
    m_pOutputBus->ClearInput();
    m_pPolySynth->ProcessVoices();
    // The effect slots render here, in slot order, adding into later slots or the output bus.
    m_pOutputBus->FinishTick();
}
