/*
 * Drives CScheduler through Advance and watches which objects tick, in what order, and what state
 * the lists are left in. The test objects derive from CSchedulable, join one of six lists by rate
 * code and record their ticks in counters and in a log they can share. CSampleRateInfo supplies
 * the tick length and is listened to by the scheduler, so it has to be created first and destroyed
 * last. Changes requested inside a Tick wait until that tick ends, whereas destroying an object
 * takes effect at once.
 */
#include "engine/core/events/CScheduler.h"

#include "engine/core/events/CSampleRateInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Counts its ticks per rate code, appends its name to an optional shared log and runs an optional action.
class TestSchedulable : public CSchedulable
{
public:
    explicit TestSchedulable(int name = 0, std::vector<int>* pLog = nullptr) : m_name(name), m_pLog(pLog) {}

    void Tick(int rateCode) override
    {
        // Counted per rate code, so an object that moves between lists shows how often it ran in
        // each of them.
        ++m_ticks[rateCode];
        if (m_pLog != nullptr)
            m_pLog->push_back(m_name);
        // The action runs last, so a tick is already counted and logged when its action moves or
        // removes the object.
        if (m_onTick)
            m_onTick(rateCode);
    }

    int Ticks(int rateCode = kSchedRate1Ms) const { return m_ticks[rateCode]; }

    std::function<void(int rateCode)> m_onTick;

private:
    int m_name;
    std::vector<int>* m_pLog;
    int m_ticks[kSchedRateCount] = {};
};

class CSchedulerTest : public testing::Test
{
protected:
    // Makes one Advance call per tick because a single larger block would tick only once. The
    // length is read on each pass and so follows a rate change.
    void Run(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            m_scheduler.Advance(m_rateInfo.GetSamplesPerTick());
    }

    // Must stay above m_scheduler: members are built in declaration order and destroyed in
    // reverse, and the scheduler uses this object from construction to destruction.
    CSampleRateInfo m_rateInfo;
    CScheduler m_scheduler{m_rateInfo};
};

constexpr int kAllRates[] = {32000, 44100, 48000, 88200, 96000, 176400, 192000};
} // namespace

// Lists 1..6 run every 1, 2, 5, 10, 50 and 100 ticks at every supported rate, the slowest first on the
// 100th tick, and the intervals follow the rate's tick.
TEST(CSchedulerCadenceTest, ListsRunAtTheirRatesAtEverySupportedRate)
{
    // Indexed by rate code. Entry 0 stands for the unscheduled code and is never used as a
    // divisor, since the loops start at kSchedRate1Ms.
    const int ticksPerRun[kSchedRateCount] = {0, 1, 2, 5, 10, 50, 100};
    for (int rateHz : kAllRates)
    {
        SCOPED_TRACE(rateHz);
        CSampleRateInfo rateInfo;
        ASSERT_TRUE(rateInfo.Set(static_cast<float>(rateHz)));
        CScheduler scheduler(rateInfo);
        // Integer division drops the remainder: 44100 / 4000 is 11, giving 44 samples, and 88200
        // gives 22 and 88.
        const int samplesPerTick = rateHz / 4000 * 4;
        EXPECT_EQ(scheduler.GetTickLength(), samplesPerTick);

        // Created at full size so that the addresses handed to the scheduler stay valid; slot 0 is
        // left unused to let the index equal the rate code.
        std::vector<TestSchedulable> objects(kSchedRateCount);
        for (int code = kSchedRate1Ms; code < kSchedRateCount; ++code)
        {
            ASSERT_TRUE(scheduler.AddSchedulable(&objects[code], code, true));
            EXPECT_EQ(objects[code].GetInterval(), ticksPerRun[code] * samplesPerTick);
            EXPECT_EQ(scheduler.GetInterval(code), ticksPerRun[code] * samplesPerTick);
        }

        for (int tick = 1; tick <= 300; ++tick)
        {
            scheduler.Advance(samplesPerTick);
            // Tick 99 catches a list that runs early: the 50-tick list has run once and the
            // 100-tick list not at all. Tick 100 expects 2 and 1 runs, and tick 300 shows that the
            // cycle repeats.
            if (tick == 99 || tick == 100 || tick == 300)
            {
                for (int code = kSchedRate1Ms; code < kSchedRateCount; ++code)
                    EXPECT_EQ(objects[code].Ticks(code), tick / ticksPerRun[code])
                        << "code " << code << " tick " << tick;
            }
        }
    }
}

TEST_F(CSchedulerTest, ListsRunInOrderWithinOneTick)
{
    std::vector<int> log;
    std::vector<std::unique_ptr<TestSchedulable>> objects;
    // Added from the slowest list to the fastest, so the ascending log can't simply mirror the
    // order of the calls.
    for (int code = kSchedRate100Ms; code >= kSchedRate1Ms; --code)
    {
        objects.push_back(std::make_unique<TestSchedulable>(code, &log));
        m_scheduler.AddSchedulable(objects.back().get(), code, true);
    }
    // Stops just before tick 100, the first one on which all six lists are due together.
    Run(99);
    log.clear();
    Run(1);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CSchedulerTest, PartialFramesAccumulateAndExcessIsDropped)
{
    TestSchedulable object;
    m_scheduler.AddSchedulable(&object, kSchedRate1Ms, true);
    // 20 + 20 is 40, still short of the 44-sample tick; the third block reaches 60 and ticks once.
    m_scheduler.Advance(20);
    m_scheduler.Advance(20);
    EXPECT_EQ(object.Ticks(), 0);
    m_scheduler.Advance(20);
    EXPECT_EQ(object.Ticks(), 1);
    // The 16 frames beyond 44 were dropped: a full tick is needed again.
    m_scheduler.Advance(43);
    EXPECT_EQ(object.Ticks(), 1);
    m_scheduler.Advance(1);
    EXPECT_EQ(object.Ticks(), 2);

    // A huge or empty block ticks at most once and never overflows the count.
    m_scheduler.Advance(INT_MAX);
    m_scheduler.Advance(0);
    m_scheduler.Advance(-100);
    // Two ticks came before and INT_MAX adds one; the empty and the negative block add nothing.
    EXPECT_EQ(object.Ticks(), 3);
}

TEST_F(CSchedulerTest, RateChangeRecomputesIntervals)
{
    TestSchedulable object;
    m_scheduler.AddSchedulable(&object, kSchedRate5Ms, true);
    // Setting the rate is enough, as the scheduler hears of it as a listener. 96000 / 4000 is 24
    // quads, so a tick is 96 samples and the 5-tick interval 5 * 96 = 480.
    ASSERT_TRUE(m_rateInfo.Set(96000.f));
    const int expected[kSchedRateCount] = {0, 96, 192, 480, 960, 4800, 9600};
    for (int code = 0; code < kSchedRateCount; ++code)
        EXPECT_EQ(m_scheduler.GetInterval(code), expected[code]);
    EXPECT_EQ(m_scheduler.GetTickLength(), 96);
    EXPECT_EQ(object.GetInterval(), 480);

    TestSchedulable everyTick;
    m_scheduler.AddSchedulable(&everyTick, kSchedRate1Ms, true);
    // 44 samples were a whole tick at the old rate. Now two such blocks make 88, and 8 more are
    // needed to reach 96.
    m_scheduler.Advance(44);
    m_scheduler.Advance(44);
    EXPECT_EQ(everyTick.Ticks(), 0);
    m_scheduler.Advance(8);
    EXPECT_EQ(everyTick.Ticks(), 1);
}

TEST_F(CSchedulerTest, RemovalKeepsOrderAndPositions)
{
    std::vector<int> log;
    TestSchedulable a(0, &log), b(1, &log), c(2, &log);
    m_scheduler.AddSchedulable(&a, kSchedRate1Ms, false);
    m_scheduler.AddSchedulable(&b, kSchedRate1Ms, false);
    m_scheduler.AddSchedulable(&c, kSchedRate1Ms, false);
    EXPECT_TRUE(m_scheduler.RemoveSchedulable(&b));
    EXPECT_EQ(b.GetRateCode(), kSchedRateNone);
    EXPECT_EQ(b.GetListPosition(), -1);
    // c moves up from position 2 to 1, so stored positions must be updated whenever an earlier
    // entry leaves.
    EXPECT_EQ(c.GetListPosition(), 1);
    EXPECT_EQ(m_scheduler.GetListCount(kSchedRate1Ms), 2);
    Run(1);
    EXPECT_EQ(log, (std::vector<int>{0, 2}));

    // Moving to another list leaves the old one; code 0 unschedules.
    EXPECT_TRUE(m_scheduler.AddSchedulable(&a, kSchedRate10Ms, true));
    EXPECT_EQ(m_scheduler.GetListCount(kSchedRate1Ms), 1);
    EXPECT_EQ(m_scheduler.GetListCount(kSchedRate10Ms), 1);
    EXPECT_EQ(a.GetIntervalMs(), 10);
    // Asking for code 0 succeeds and acts as a removal, unlike the codes outside 0..6 refused
    // below.
    EXPECT_TRUE(m_scheduler.AddSchedulable(&a, kSchedRateNone, true));
    EXPECT_EQ(m_scheduler.GetListCount(kSchedRate10Ms), 0);
    EXPECT_EQ(a.GetInterval(), 0);

    EXPECT_FALSE(m_scheduler.AddSchedulable(&a, 7, true));
    EXPECT_FALSE(m_scheduler.AddSchedulable(&a, -1, true));
    EXPECT_FALSE(m_scheduler.AddSchedulable(nullptr, kSchedRate1Ms, true));
}

TEST_F(CSchedulerTest, SelfRemovalInsideTickTakesEffectAfterTheTick)
{
    std::vector<int> log;
    TestSchedulable a(0, &log), self(1, &log), c(2, &log);
    // An immediate removal would shift c into the slot being ticked, and the walk could then pass
    // over it.
    self.m_onTick = [&](int) { m_scheduler.RemoveSchedulable(&self); };
    for (TestSchedulable* p : {&a, &self, &c})
        m_scheduler.AddSchedulable(p, kSchedRate1Ms, true);

    Run(1);
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m_scheduler.GetListCount(kSchedRate1Ms), 2);
    EXPECT_EQ(self.GetRateCode(), kSchedRateNone);
    log.clear();
    Run(1);
    EXPECT_EQ(log, (std::vector<int>{0, 2}));
}

TEST_F(CSchedulerTest, ChangesFromInsideTickAreDeferred)
{
    TestSchedulable mover, newcomer;
    mover.m_onTick = [&](int code)
    {
        // mover ticks again from its new list with another code; without this test it would queue
        // the same changes once more.
        if (code == kSchedRate1Ms)
        {
            m_scheduler.AddSchedulable(&mover, kSchedRate2Ms, true);
            m_scheduler.AddSchedulable(&newcomer, kSchedRate1Ms, false);
        }
    };
    m_scheduler.AddSchedulable(&mover, kSchedRate1Ms, true);

    Run(1); // the changes wait for the end of the tick
    EXPECT_EQ(mover.Ticks(kSchedRate1Ms), 1);
    EXPECT_EQ(newcomer.Ticks(kSchedRate1Ms), 0);
    EXPECT_EQ(mover.GetListCode(), kSchedRate2Ms);
    EXPECT_EQ(newcomer.GetListCode(), kSchedRate1Ms);
    // This is the second tick, so the 2-tick list is due: mover runs from there and newcomer gets
    // its first tick.
    Run(1);
    EXPECT_EQ(mover.Ticks(kSchedRate1Ms), 1);
    EXPECT_EQ(mover.Ticks(kSchedRate2Ms), 1);
    EXPECT_EQ(newcomer.Ticks(kSchedRate1Ms), 1);
}

TEST_F(CSchedulerTest, FullListLeaves513thUnscheduled)
{
    std::vector<TestSchedulable> objects(CScheduler::kMaxPerList + 1);
    for (int i = 0; i < CScheduler::kMaxPerList; ++i)
        ASSERT_TRUE(m_scheduler.AddSchedulable(&objects[i], kSchedRate1Ms, true));
    TestSchedulable& extra = objects.back();
    EXPECT_FALSE(m_scheduler.AddSchedulable(&extra, kSchedRate1Ms, true));
    // A refused object must look as if it had never been added, with no code, scheduler or
    // position that a later call could rely on.
    EXPECT_EQ(extra.GetRateCode(), kSchedRateNone);
    EXPECT_EQ(extra.GetScheduler(), nullptr);
    EXPECT_EQ(extra.GetListPosition(), -1);
    EXPECT_EQ(m_scheduler.GetListCount(kSchedRate1Ms), CScheduler::kMaxPerList);
    EXPECT_EQ(m_scheduler.GetDroppedCount(), 1);

    Run(1);
    EXPECT_EQ(objects.front().Ticks(), 1);
    EXPECT_EQ(objects[CScheduler::kMaxPerList - 1].Ticks(), 1);
    EXPECT_EQ(extra.Ticks(), 0);
    // Another list still has room.
    EXPECT_TRUE(m_scheduler.AddSchedulable(&extra, kSchedRate2Ms, true));
}

TEST_F(CSchedulerTest, DeferredOverflowIsDroppedAndCounted)
{
    // Asks for 88 more changes within one tick than the queue of deferred changes can hold.
    const int requested = CScheduler::kMaxDeferred + 88;
    std::vector<TestSchedulable> newcomers(requested);
    TestSchedulable trigger;
    trigger.m_onTick = [&](int)
    {
        for (TestSchedulable& object : newcomers)
            m_scheduler.AddSchedulable(&object, kSchedRate2Ms, true);
        trigger.m_onTick = nullptr;
    };
    m_scheduler.AddSchedulable(&trigger, kSchedRate1Ms, true);

    Run(1);
    // Exact only while kMaxDeferred is no larger than kMaxPerList; otherwise the list's own limit
    // would cut in first.
    EXPECT_EQ(m_scheduler.GetListCount(kSchedRate2Ms), CScheduler::kMaxDeferred);
    EXPECT_EQ(m_scheduler.GetDroppedCount(), requested - CScheduler::kMaxDeferred);
    // Requests are kept in order of arrival, so this is the last one accepted and the next index
    // the first one dropped.
    EXPECT_EQ(newcomers[CScheduler::kMaxDeferred - 1].GetListCode(), kSchedRate2Ms);
    const TestSchedulable& dropped = newcomers[CScheduler::kMaxDeferred];
    EXPECT_EQ(dropped.GetListCode(), kSchedRateNone);
    EXPECT_EQ(dropped.GetRateCode(), kSchedRateNone);
    EXPECT_EQ(dropped.GetScheduler(), nullptr);
}

// A schedulable that dies (outside or inside a tick) leaves its list at once; nothing ticks a dead object
// later and no live object is skipped. The sanitizer build turns any dangling call into a failure.
TEST_F(CSchedulerTest, DestroyedSchedulableLeavesItsList)
{
    std::vector<int> log;
    auto pEarlier = std::make_unique<TestSchedulable>(0, &log);
    auto pVictim = std::make_unique<TestSchedulable>(1, &log);
    TestSchedulable c(2, &log), d(3, &log);
    auto pLater = std::make_unique<TestSchedulable>(4, &log);
    TestSchedulable e(5, &log);
    const std::initializer_list<CSchedulable*> all = {
        pEarlier.get(), pVictim.get(), &c, &d, pLater.get(), &e};
    for (CSchedulable* p : all)
        m_scheduler.AddSchedulable(p, kSchedRate1Ms, true);

    pVictim.reset();
    EXPECT_EQ(m_scheduler.GetListCount(kSchedRate1Ms), 5);
    EXPECT_EQ(c.GetListPosition(), 1);

    // Inside its tick, c destroys an object already ticked and one still to come, after queueing a change
    // for each.
    c.m_onTick = [&](int)
    {
        // c ticks again in the second Run, when both pointers are already empty and there is
        // nothing left to queue or destroy.
        if (!pEarlier)
            return;
        m_scheduler.AddSchedulable(pEarlier.get(), kSchedRate2Ms, true);
        m_scheduler.RemoveSchedulable(pLater.get());
        // The queued move has to disappear with the object, or the end of the tick would apply it
        // to freed memory.
        pEarlier.reset();
        pLater.reset();
    };
    Run(1);
    // 0 ticked before it was destroyed, 1 died before the run, and 4 was destroyed by c before its
    // turn came.
    EXPECT_EQ(log, (std::vector<int>{0, 2, 3, 5}));
    EXPECT_EQ(m_scheduler.GetListCount(kSchedRate1Ms), 3);
    EXPECT_EQ(m_scheduler.GetListCount(kSchedRate2Ms), 0);
    // The list was 0, c, d, 4, e; with 0 and 4 gone, c goes from position 1 to 0 and e from 4 to
    // 2.
    EXPECT_EQ(c.GetListPosition(), 0);
    EXPECT_EQ(e.GetListPosition(), 2);
    log.clear();
    Run(1);
    EXPECT_EQ(log, (std::vector<int>{2, 3, 5}));
}

TEST(CSchedulerLifetimeTest, SchedulableMayOutliveItsScheduler)
{
    CSampleRateInfo rateInfo;
    TestSchedulable object;
    {
        CScheduler scheduler(rateInfo);
        scheduler.AddSchedulable(&object, kSchedRate1Ms, true);
        EXPECT_EQ(rateInfo.GetListenerCount(), 1);
    }
    EXPECT_EQ(rateInfo.GetListenerCount(), 0);
    EXPECT_EQ(object.GetScheduler(), nullptr);
    EXPECT_EQ(object.GetRateCode(), kSchedRateNone);
    // Announces a change after the scheduler has died, which would call a dead listener had it not
    // left the list.
    EXPECT_TRUE(rateInfo.Set(48000.f));
}

TEST(CSchedulerLifetimeTest, MovingToAnotherSchedulerLeavesTheFirst)
{
    CSampleRateInfo rateInfo;
    CScheduler first(rateInfo), second(rateInfo);
    TestSchedulable object;
    first.AddSchedulable(&object, kSchedRate1Ms, true);
    // An object belongs to one scheduler at a time, so adding it here must also take it out of the
    // first one's list.
    second.AddSchedulable(&object, kSchedRate5Ms, true);
    EXPECT_EQ(first.GetListCount(kSchedRate1Ms), 0);
    EXPECT_EQ(second.GetListCount(kSchedRate5Ms), 1);
    EXPECT_EQ(object.GetScheduler(), &second);
}

TEST(SchedulerRateToMsTest, NominalIntervals)
{
    // Codes outside 1..6 give a huge interval rather than zero or an error.
    const int expected[] = {1000000000, 1, 2, 5, 10, 50, 100, 1000000000};
    for (int code = 0; code <= 7; ++code)
        EXPECT_EQ(SchedulerRateToMs(code), expected[code]) << code;
    EXPECT_EQ(SchedulerRateToMs(-1), 1000000000);
}

// With the environment's program lock as guard, objects scheduled and unscheduled on another thread never
// meet a tick half-way: the audio side ticks whole lists under the lock while the GUI side churns.
TEST(CSchedulerGuardTest, ChangesFromAnotherThreadWaitForTheTick)
{
    CSampleRateInfo rateInfo;
    CScheduler scheduler(rateInfo);
    wxCriticalSection programLock;
    // Set before the second thread starts, so that all of its changes already go through the lock.
    scheduler.SetGuardLock(&programLock);
    TestSchedulable steady;
    scheduler.AddSchedulable(&steady, kSchedRate1Ms);

    std::atomic<bool> done{false};
    std::thread gui(
        [&]
        {
            // Held by pointer because the vector grows and erases from the front, while the
            // scheduler needs each object to keep its address.
            std::vector<std::unique_ptr<TestSchedulable>> objects;
            for (int round = 0; round < 300; ++round)
            {
                objects.push_back(std::make_unique<TestSchedulable>());
                // 1 + round % 6 goes through the codes 1 to 6, so all the lists change while ticks
                // run.
                scheduler.AddSchedulable(objects.back().get(), 1 + round % 6);
                // Taken out before it dies: its derived part is gone before ~CSchedulable could leave the
                // list.
                if (round % 3 == 0)
                {
                    scheduler.RemoveSchedulable(objects.front().get());
                    objects.erase(objects.begin());
                }
                // Unschedules the object but keeps it alive, so a later removal may meet one that
                // is no longer in a list.
                if (round % 5 == 0 && !objects.empty())
                    scheduler.RemoveSchedulable(objects.front().get());
            }
            for (const auto& pObject : objects)
                scheduler.RemoveSchedulable(pObject.get());
            objects.clear();
            // Set last, so the ticking loop goes on until the final removal is through.
            done = true;
        });
    int ticks = 0;
    while (!done)
    {
        // Held for one whole Advance and released at the end of each pass, which lets the other
        // thread in between ticks.
        wxCriticalSectionLocker lock(programLock);
        scheduler.Advance(rateInfo.GetSamplesPerTick());
        ++ticks;
    }
    gui.join();
    // steady is never removed, so any difference would mean a tick lost or doubled by the changes
    // around it. It also holds if the loop never ran, with 0 on both sides.
    EXPECT_EQ(steady.Ticks(), ticks);
    EXPECT_EQ(scheduler.GetListCount(kSchedRate1Ms), 1);
}
