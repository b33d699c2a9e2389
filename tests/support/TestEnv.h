#pragma once
// Instances for unit tests, without a host: a bare environment (no modules, a block that only takes the
// block-start steps and writes silence) for the engine's services, and the plug-in object for tests of
// what it builds and renders.

#include "engine/instance/CAEEnv.h"
#include "engine/instance/CPlugIn.h"

#include <algorithm>
#include <memory>

namespace testsupport
{
inline vst::intptr SilentHost(vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

class CTestEnv : public CAEEnv
{
public:
    using CAEEnv::CAEEnv;

    void processReplacing(float** /*inputs*/, float** outputs, vst::int32 sampleFrames) override
    {
        if (!IsLoading())
        {
            wxCriticalSectionLocker lock(GetProgramLock());
            PrepareBlock(sampleFrames);
        }
        for (int channel = 0; channel < 2; ++channel)
            std::fill(outputs[channel], outputs[channel] + sampleFrames, 0.0f);
    }
};

inline CPlugInDescriptor TestDescriptor(bool logging)
{
    CPlugInDescriptor descriptor = MakeVirmolDescriptor();
    descriptor.m_logging = logging;
    return descriptor;
}

inline std::unique_ptr<CTestEnv> MakeEnv(bool logging = false, vst::audioMasterCallback host = &SilentHost)
{
    return std::make_unique<CTestEnv>(host, TestDescriptor(logging));
}

inline std::unique_ptr<CPlugIn> MakePlugIn(bool logging = false, vst::audioMasterCallback host = &SilentHost)
{
    return std::make_unique<CPlugIn>(host, TestDescriptor(logging));
}

// Applies a sample rate as a host does (the rate call rebuilds what depends on it before it returns).
inline void ApplySampleRate(CAEEnv& env, float rateHz)
{
    env.setSampleRate(rateHz);
}
} // namespace testsupport
