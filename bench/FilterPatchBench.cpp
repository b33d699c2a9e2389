#include "bench/HeavyPatch.h"
#include "bench/PlugInRenderBench.h"
#include "engine/core/services/vmFloatModeGuard.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/instance/CPlugIn.h"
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
// Filter channels (the effect variant: they need no voice) on a driven saw-like ramp, each with its own
// module and blocks: a 24 dB low pass with resonance.
class LowPass24Channels
{
public:
    explicit LowPass24Channels(int count) : m_env(testsupport::MakeEnv())
    {
        for (int c = 0; c < count; ++c)
        {
            m_blocks.push_back(std::make_unique<vmSampleBlock>(m_env.get()));
            m_blocks.push_back(std::make_unique<vmSampleBlock>(m_env.get()));
            vmSampleBlock& input = *m_blocks[m_blocks.size() - 2];
            CEffectSlotLink link;
            link.pEnv = m_env.get();
            link.pInputBlock = &input;
            m_filters.push_back(std::make_unique<CVcf>(link, (151 + c) * 256 + CVcf::kEffectChildIndex,
                                                       CVcf::kEffectLayout, nullptr, nullptr));
            CVcf& filter = *m_filters.back();
            filter.SetOutputBlock(m_blocks.back().get());
            filter.SetParameterValue(CVcf::kTypeId, static_cast<float>(CVcf::kTypeLowPass24));
            filter.SetParameterValue(CVcf::kResonanceId, 0.7f);
            filter.SetParameterValue(CVcf::kSaturationId, 0.3f);
            filter.SetParameterValue(CVcf::kCutoffLId, 0.3f + 0.05f * static_cast<float>(c));
            m_channels.push_back(filter.GetEffectChannel());
            const int frames = input.GetSamplesPerTick();
            for (int i = 0; i < frames; ++i)
            {
                input.GetLeft()[i] = 1.6f * static_cast<float>(i) / static_cast<float>(frames) - 0.8f;
                input.GetRight()[i] = -input.GetLeft()[i];
            }
        }
    }

    CVcfChannelStereo& Channel(int index) { return *static_cast<CVcfChannelStereo*>(m_channels[index]); }
    int Count() const { return static_cast<int>(m_channels.size()); }
    int FramesPerTick() const { return m_blocks[0]->GetSamplesPerTick(); }
    // One tick of every channel, in the lanes where they can.
    void ProcessTogether() { m_channels[0]->ProcessGroup(m_channels.data(), Count()); }

private:
    std::unique_ptr<CAEEnv> m_env;
    std::vector<std::unique_ptr<vmSampleBlock>> m_blocks;
    std::vector<std::unique_ptr<CVcf>> m_filters;
    std::vector<CVoiceFilterChannel*> m_channels;
};

// One filter channel: the kernel cost per frame of a 24 dB low pass with resonance, four-lane (argument 1)
// or scalar (0).
void BM_FilterChannelLowPass24(benchmark::State& state)
{
    static wxInitializer toolkit;
    LowPass24Channels filters(1);
    CVcfChannelStereo& channel = filters.Channel(0);
    channel.SetFourLane(state.range(0) != 0);
    const vmFloatModeGuard floatMode;
    for (auto _ : state)
    {
        for (int tick = 0; tick < 1000; ++tick)
            channel.Process();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000 * filters.FramesPerTick());
}
BENCHMARK(BM_FilterChannelLowPass24)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same filter of several voices rendered as a group, as the voices' ticks run it: argument 0 the number
// of channels, argument 1 whether the AVX lanes may run. Items: frames of one channel.
void BM_FilterChannelsInLanes(benchmark::State& state)
{
    static wxInitializer toolkit;
    LowPass24Channels filters(static_cast<int>(state.range(0)));
    for (int c = 0; c < filters.Count(); ++c)
        filters.Channel(c).SetWideLanes(state.range(1) != 0);
    const vmFloatModeGuard floatMode;
    for (auto _ : state)
    {
        for (int tick = 0; tick < 1000; ++tick)
            filters.ProcessTogether();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000 * filters.FramesPerTick() * filters.Count());
}
BENCHMARK(BM_FilterChannelsInLanes)
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({4, 0})
    ->Args({8, 0})
    ->Unit(benchmark::kMicrosecond);
} // namespace
