#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/CScheduler.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
class CountingSchedulable : public CSchedulable
{
public:
    void Tick(int) override { ++m_ticks; }
    int m_ticks = 0;
};

// One tick of a typical patch: 100 objects in the every-tick list, one tick's worth of frames per call.
void BM_SchedulerAdvance(benchmark::State& state)
{
    CSampleRateInfo rateInfo;
    CScheduler scheduler(rateInfo);
    std::vector<CountingSchedulable> objects(100);
    for (CountingSchedulable& object : objects)
        scheduler.AddSchedulable(&object, kSchedRate1Ms, true);
    const int frames = rateInfo.GetSamplesPerTick();
    for (auto _ : state)
    {
        scheduler.Advance(frames);
        benchmark::DoNotOptimize(objects.front().m_ticks);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(objects.size()));
}
BENCHMARK(BM_SchedulerAdvance);
} // namespace
