#include "engine/core/CPlugIn.h"

#include <algorithm>

CPlugIn::CPlugIn(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor)
    : CAEEnv(hostCallback, descriptor)
{
    Log("CPlugIn::CPlugIn()", true);
    for (int pin = 0; pin < descriptor.m_numOutputs; ++pin)
        AddOutputPin("Vmol", vst::kVstPinIsStereo);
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
        WriteSilence(outputs, sampleFrames);
        return;
    }
    wxCriticalSectionLocker lock(GetProgramLock());
    ApplyPendingSampleRate();
    WriteSilence(outputs, sampleFrames);
}
