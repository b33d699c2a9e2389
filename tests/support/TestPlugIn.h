#pragma once
// A plug-in object without a host, for unit tests of engine parts that need an environment.

#include "engine/core/CPlugIn.h"

#include <memory>

namespace testsupport
{
inline vst::intptr SilentHost(vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

inline std::unique_ptr<CPlugIn> MakePlugIn(bool logging = false)
{
    CPlugInDescriptor descriptor = MakeVirmolDescriptor();
    descriptor.m_logging = logging;
    return std::make_unique<CPlugIn>(&SilentHost, descriptor);
}

// Applies a sample rate the way the block loop does at the start of a block.
inline void ApplySampleRate(CAEEnv& env, float rateHz)
{
    env.setSampleRate(rateHz);
    env.ApplyPendingSampleRate();
}
} // namespace testsupport
