#include "engine/effects/CEffectMgr.h"
#include "engine/effects/formant/CFormant.h"
#include "tests/support/EffectTestSupport.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

namespace
{
constexpr int kSampleRate = 44100;

// The formant effect in a slot on stereo noise: one second of audio at 44.1 kHz per iteration, tick by tick
// with the scheduler running. Every iteration asks for other vowels with a Glide of 500 ms, so for about
// half of each second both sections of each side run (the costly case). "x_realtime" is how many seconds of
// audio one core renders per second.
void BM_FormantSecond(benchmark::State& state)
{
    static wxInitializer toolkit;
    effecttest::SlotFixture slot(static_cast<float>(kSampleRate), true, true);
    slot.SetType(CEffectMgr::kTypeFormant);
    CFormant& formant = *slot.slot->GetFormant();
    formant.SetParameterValue(CFormant::kGlideId, CFormant::kMaxGlideMs);
    const effecttest::Stereo input = effecttest::Noise(kSampleRate, 1.0f, 4242u);
    int round = 0;
    for (auto _ : state)
    {
        ++round;
        formant.SetParameterValue(CFormant::kVowelLId, static_cast<float>(round % 5) / 5.0f + 0.1f);
        formant.SetParameterValue(CFormant::kVowelRId, static_cast<float>((round + 2) % 5) / 5.0f + 0.1f);
        benchmark::DoNotOptimize(slot.Render(input).left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * input.Frames());
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(input.Frames()) / kSampleRate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FormantSecond)->Unit(benchmark::kMicrosecond);
} // namespace
