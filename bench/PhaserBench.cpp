#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/phaser/CPhaser.h"
#include "engine/modulation/lfo/CLfo.h"
#include "tests/support/EffectTestSupport.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

namespace
{
constexpr float kSampleRate = 44100.0f;

// A phaser in a slot at full depth and its top LFO rate (its corners move every tick), on loud stereo noise:
// one second of audio at 44.1 kHz per iteration, tick by tick with the scheduler running as in the block
// loop. "x_realtime" is how many seconds of audio one core renders per second.
void BM_PhaserSweepingSecond(benchmark::State& state)
{
    static wxInitializer toolkit;
    effecttest::SlotFixture f(kSampleRate);
    f.SetType(CEffectMgr::kTypePhaser);
    CPhaser& phaser = *f.slot->GetPhaser();
    phaser.SetParameterValue(CPhaser::kDepthId, 1.0f);
    phaser.SetParameterValue(CPhaser::kModulationId, CPhaser::kModulationOpposed);
    phaser.GetLfo().SetParameterValue(CLfo::kRateId, CPhaser::kLfoMaxRateHz);
    const effecttest::Stereo input = effecttest::Noise(static_cast<int>(kSampleRate), 3.0f, 4242u);
    for (auto _ : state)
    {
        const effecttest::Stereo output = f.Render(input);
        benchmark::DoNotOptimize(output.left.data());
    }
    state.SetItemsProcessed(state.iterations() * input.Frames());
    state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PhaserSweepingSecond)->Unit(benchmark::kMicrosecond);
} // namespace
