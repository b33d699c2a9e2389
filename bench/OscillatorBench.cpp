#include "bench/PlugInRenderBench.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/voice/osc/CVco.h"
#include "tests/support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr int kSampleRate = 44100;
constexpr int kBlockFrames = 512;

// Sixteen held voices, each with three band-limited saws sent to the output bus: one second of audio at
// 44.1 kHz per iteration through the plug-in's block loop. "x_realtime" is how many seconds of audio one
// core renders per second.
void BM_SixteenVoicesThreeSaws(benchmark::State& state)
{
    static wxInitializer toolkit; // files, paths and the log of the instance
    auto plugin = testsupport::MakePlugIn();
    plugin->setSampleRate(static_cast<float>(kSampleRate));
    plugin->setBlockSize(kBlockFrames);
    plugin->resume();
    plugin->GetGlobalParams()->SetParameterValue(CGlobalParamMgr::kVoicesId, 15.0f);
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        CVco* osc = plugin->GetOscillator(i);
        osc->SetParameterValue(CVco::kOnOffId, 1.0f);
        osc->SetParameterValue(CVco::kWaveId, CVco::kWaveSaw);
        osc->SetParameterValue(CVco::kOutputId, CVco::kOutputBus);
        osc->SetParameterValue(CVco::kAdsrId, -1.0f);
    }
    // A chord of sixteen notes, as a host hands it over.
    std::vector<vst::VstMidiEvent> notes(16);
    std::vector<unsigned char> storage(sizeof(vst::VstEvents) + notes.size() * sizeof(vst::VstEvent*));
    auto* pEvents = reinterpret_cast<vst::VstEvents*>(storage.data());
    pEvents->numEvents = static_cast<vst::int32>(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        notes[i].type = vst::kVstMidiType;
        notes[i].byteSize = sizeof(vst::VstMidiEvent) - 8;
        notes[i].midiData[0] = static_cast<char>(0x90);
        notes[i].midiData[1] = static_cast<char>(40 + 3 * i);
        notes[i].midiData[2] = 100;
        vst::VstEvent* pEvent = reinterpret_cast<vst::VstEvent*>(&notes[i]);
        std::memcpy(storage.data() + offsetof(vst::VstEvents, events) + i * sizeof(vst::VstEvent*), &pEvent,
                    sizeof pEvent);
    }
    plugin->processEvents(pEvents);
    benchsupport::RenderSecondsAsRealTimeFactor(state, *plugin);
}
BENCHMARK(BM_SixteenVoicesThreeSaws)->Unit(benchmark::kMillisecond);
} // namespace
