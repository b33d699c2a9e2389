#pragma once

// The heaviest common patch, shared by the whole-instrument benchmark and the patch the peer comparison
// plays: sixteen voices of three saw oscillators into filter 1 (24 dB low pass with resonance), on through
// filter 2 (24 dB low pass with resonance) to the output. The oscillators are gated by no ADSR, so held keys
// sound at a constant level.

#include "engine/effects/filter/CVcf.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/voice/osc/CVco.h"
#include "tests/support/MidiTestSupport.h"
#include "tests/support/TestEnv.h"

#include <memory>

namespace benchsupport
{
inline void SetUpHeavyPatch(CPlugIn& plugin)
{
    plugin.GetGlobalParams()->SetParameterValue(CGlobalParamMgr::kVoicesId, 15.0f);
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        CVco* pOscillator = plugin.GetOscillator(i);
        pOscillator->SetParameterValue(CVco::kOnOffId, 1.0f);
        pOscillator->SetParameterValue(CVco::kWaveId, static_cast<float>(CVco::kWaveSaw));
        pOscillator->SetParameterValue(CVco::kAdsrId, -1.0f);
        pOscillator->SetParameterValue(CVco::kOutputId, 0.0f); // "Filter 1"
    }
    const float resonance[CPlugIn::kFilterCount] = {0.7f, 0.5f};
    const float output[CPlugIn::kFilterCount] = {8.0f, 3.0f}; // "Filter 2", "Output"
    for (int i = 0; i < CPlugIn::kFilterCount; ++i)
    {
        CVcf* pFilter = plugin.GetFilter(i);
        pFilter->SetParameterValue(CVcf::kTypeId, static_cast<float>(CVcf::kTypeLowPass24));
        pFilter->SetParameterValue(CVcf::kResonanceId, resonance[i]);
        pFilter->SetParameterValue(CVcf::kOutputId, output[i]);
    }
}

// An instance at the rate and host block size given, resumed, with the heavy patch and sixteen keys held.
inline std::unique_ptr<CPlugIn> MakeHeavyPatchPlugIn(int sampleRate, int blockFrames)
{
    auto plugin = testsupport::MakePlugIn();
    plugin->setSampleRate(static_cast<float>(sampleRate));
    plugin->setBlockSize(blockFrames);
    plugin->resume();
    SetUpHeavyPatch(*plugin);
    miditest::HostEvents notes;
    for (int note = 0; note < 16; ++note)
        notes.Midi(note, 0x90, 40 + 2 * note, 100);
    plugin->processEvents(notes.Get());
    return plugin;
}
} // namespace benchsupport
