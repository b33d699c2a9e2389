#pragma once
// The plug-in object: the environment plus the synthesizer's modules and the block loop. Created by
// createEffectInstance, destroyed by the host's effClose.
//
// Threads: processReplacing on the host's audio thread (under the program lock for the whole block), every
// other host call on the host's threads as the environment describes.

#include "engine/core/CAEEnv.h"

class CPlugIn : public CAEEnv
{
public:
    CPlugIn(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor);
    ~CPlugIn() override;

    // Renders one host block into the two outputs. Silence while a program is being applied.
    void processReplacing(float** inputs, float** outputs, vst::int32 sampleFrames) override;

private:
    void WriteSilence(float** outputs, vst::int32 sampleFrames) const;
};
