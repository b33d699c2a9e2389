#include "engine/core/CPlugIn.h"

#include "engine/core/CMidiEventListener.h"
#include "engine/core/CScheduler.h"
#include "engine/core/CSynchronizer.h"
#include "engine/core/vmFloatModeGuard.h"

#include <algorithm>

CPlugIn::CPlugIn(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor)
    : CAEEnv(hostCallback, descriptor)
{
    Log("CPlugIn::CPlugIn()", true);
    for (int pin = 0; pin < descriptor.m_numOutputs; ++pin)
        AddOutputPin("Vmol", vst::kVstPinIsStereo);
    // The host's first frames are one tick of silence, as after every rendered tick.
    m_heldFrames = GetSampleRateInfo().GetSamplesPerTick();
    Log("CPlugIn::CPlugIn() ok", true);
}

CPlugIn::~CPlugIn()
{
    Log("CPlugIn::~CPlugIn()", true);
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
