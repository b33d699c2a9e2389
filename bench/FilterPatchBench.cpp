#include "bench/HeavyPatch.h"
#include "bench/PlugInRenderBench.h"
#include "engine/core/instance/CPlugIn.h"
#include "engine/core/services/vmFloatModeGuard.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/voice/filter/CVcfChannelStereo.h"
#include "tests/support/MidiTestSupport.h"
#include "tests/support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int kSampleRate = 44100;
constexpr int kBlockFrames = 512;

// The heavy patch (bench/HeavyPatch.h) with sixteen keys held. One second of audio at 44.1 kHz per
// iteration; "x_realtime" is how many seconds of audio one core renders per second.
void BM_SixteenVoicesTwoFilters(benchmark::State& state)
{
    static wxInitializer toolkit;
    auto plugin = benchsupport::MakeHeavyPatchPlugIn(kSampleRate, kBlockFrames);
    benchsupport::RenderSecondsAsRealTimeFactor(state, *plugin);
}
BENCHMARK(BM_SixteenVoicesTwoFilters)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// One filter channel (the effect variant: it needs no voice) on a driven saw-like ramp: the kernel cost per
// frame of a 24 dB low pass with resonance, four-lane (argument 1) or scalar (0).
void BM_FilterChannelLowPass24(benchmark::State& state)
{
    static wxInitializer toolkit;
    auto env = testsupport::MakeEnv();
    vmSampleBlock input(env.get());
    vmSampleBlock output(env.get());
    CEffectSlotLink link;
    link.pEnv = env.get();
    link.pInputBlock = &input;
    auto* pFilter =
        new CVcf(link, 151 * 256 + CVcf::kEffectChildIndex, CVcf::kEffectLayout, nullptr, nullptr);
    pFilter->SetOutputBlock(&output);
    pFilter->SetParameterValue(CVcf::kTypeId, static_cast<float>(CVcf::kTypeLowPass24));
    pFilter->SetParameterValue(CVcf::kResonanceId, 0.7f);
    pFilter->SetParameterValue(CVcf::kSaturationId, 0.3f);
    CVcfChannelStereo* pChannel = pFilter->GetEffectChannel();
    pChannel->SetFourLane(state.range(0) != 0);
    const int frames = input.GetSamplesPerTick();
    for (int i = 0; i < frames; ++i)
    {
        input.GetLeft()[i] = 1.6f * static_cast<float>(i) / static_cast<float>(frames) - 0.8f;
        input.GetRight()[i] = -input.GetLeft()[i];
    }
    const vmFloatModeGuard floatMode;
    for (auto _ : state)
    {
        for (int tick = 0; tick < 1000; ++tick)
            pChannel->Process();
        benchmark::DoNotOptimize(output.GetLeft());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000 * frames);
}
BENCHMARK(BM_FilterChannelLowPass24)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
