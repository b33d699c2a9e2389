#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/reverb/CReverb.h"
#include "tests/support/EffectTestSupport.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
constexpr int kSampleRate = 44100;

// A reverb in slot 1 feeding an echo in slot 2, both at their default settings, on a loud stereo input
// (noise and two sines, peaks near 3, as a full 16-voice mix gives): one second of audio at 44.1 kHz per
// iteration, tick by tick as the block loop renders the slots. The argument picks the reverb's layout
// (0 scalar, 1 four-lane). "x_realtime" is how many seconds of audio one core renders per second.
void BM_ReverbThenEchoSecond(benchmark::State& state)
{
    static wxInitializer toolkit;
    auto env = testsupport::MakeEnv();
    testsupport::ApplySampleRate(*env, static_cast<float>(kSampleRate));
    CSignalFlowComponent capture(env.get(), SFC_TYPE_DRAIN, "");
    auto* first = new CEffectMgr(env.get(), 151, CEffectMgr::kSlotLayout, nullptr, nullptr);
    auto* second = new CEffectMgr(env.get(), 152, CEffectMgr::kSlotLayout, nullptr, nullptr);
    COutputTargetList firstTargets, secondTargets;
    firstTargets.Add(0, second, 0, 1.0f);
    secondTargets.Add(0, &capture, 0, 1.0f);
    first->ConnectOutputs(&firstTargets);
    second->ConnectOutputs(&secondTargets);
    effecttest::FeedingSource source(env.get(), first);
    first->GetTypeParameter()->SetValue(static_cast<float>(CEffectMgr::kTypeReverb));
    second->GetTypeParameter()->SetValue(static_cast<float>(CEffectMgr::kTypeEcho));
    first->GetReverb()->SetFourLane(state.range(0) != 0);

    const int n = env->GetSampleRateInfo().GetSamplesPerTick();
    const int ticks = kSampleRate / n;
    effecttest::Stereo input = effecttest::Noise(ticks * n, 1.0f, 4242u);
    for (int i = 0; i < input.Frames(); ++i)
    {
        input.left[i] += 2.0f * std::sin(0.0314f * static_cast<float>(i));
        input.right[i] += 2.0f * std::sin(0.0271f * static_cast<float>(i));
    }
    for (auto _ : state)
    {
        wxCriticalSectionLocker lock(env->GetProgramLock());
        for (int tick = 0; tick < ticks; ++tick)
        {
            first->ClearInputBlocks();
            second->ClearInputBlocks();
            capture.GetInputBlock(0)->Clear();
            vmSampleBlock& in = *first->GetInputBlock(0);
            std::copy(input.left.begin() + tick * n, input.left.begin() + (tick + 1) * n, in.GetLeft());
            std::copy(input.right.begin() + tick * n, input.right.begin() + (tick + 1) * n, in.GetRight());
            first->Process();
            second->Process();
        }
        benchmark::DoNotOptimize(capture.GetInputBlock(0)->GetLeft());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ticks * n);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(ticks * n) / kSampleRate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReverbThenEchoSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
