// The controller dispatcher: values coalesced per 10-tick period, slot and any lists, learning from
// inside a tick, full lists, and values set from another thread while the audio thread ticks.

#include "engine/core/events/CMidiControllerEventDispatcher.h"

#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using miditest::RecordingControllable;

namespace
{
using Log = std::vector<std::string>;

// Runs an action when it hears a controller (learning).
class LearningControllable : public RecordingControllable
{
public:
    using RecordingControllable::RecordingControllable;
    void OnController(int controller, float value) override
    {
        RecordingControllable::OnController(controller, value);
        if (m_onController)
            m_onController(controller);
    }
    std::function<void(int controller)> m_onController;
};

class CMidiControllerEventDispatcherTest : public testing::Test
{
protected:
    // Ticks as the block loop does: the scheduler runs list 4 on every tenth tick.
    void RunTicks(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            m_pEnv->GetScheduler()->Advance(m_pEnv->GetSampleRateInfo().GetSamplesPerTick());
    }

    std::unique_ptr<testsupport::CTestEnv> m_pEnv = miditest::MakeInstance();
    CMidiControllerEventDispatcher* m_pDispatcher = m_pEnv->GetMidi()->GetControllerDispatcher();
    Log m_log;
};
} // namespace

// Three values of controller 7 in one period arrive once, with the last; a bound object hears only its
// own number, an object of the any slot hears every controller after the slot's own listeners.
TEST_F(CMidiControllerEventDispatcherTest, ChangedControllersAreDeliveredOncePerPeriodWithTheLastValue)
{
    RecordingControllable any(m_log, "any"), seven(m_log, "seven"), eight(m_log, "eight");
    EXPECT_TRUE(m_pDispatcher->Register(&any, MIDI_CTL_ANY));
    EXPECT_TRUE(m_pDispatcher->Register(&seven, 7));
    EXPECT_TRUE(m_pDispatcher->Register(&eight, 8));
    EXPECT_EQ(seven.GetRegisteredController(), 7);

    m_pDispatcher->SetControllerValue(7, 0.1f);
    m_pDispatcher->SetControllerValue(9, 0.3f);
    m_pDispatcher->SetControllerValue(7, 0.2f);
    m_pDispatcher->SetControllerValue(7, 0.25f);
    m_pDispatcher->SetControllerValue(136, 1.0f); // not a controller
    RunTicks(9);
    EXPECT_TRUE(m_log.empty());
    RunTicks(1);
    EXPECT_EQ(m_log, (Log{"seven:ctl 7 0.25000", "any:ctl 7 0.25000", "any:ctl 9 0.30000"}));
    m_log.clear();
    RunTicks(10);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(CMidiControllerEventDispatcherTest, RegisterOnceUnregisterStopsDeliveryAndClearsTheNumber)
{
    RecordingControllable object(m_log, "o");
    EXPECT_TRUE(m_pDispatcher->Register(&object, 300)); // out of range: hears every controller
    EXPECT_EQ(object.GetRegisteredController(), MIDI_CTL_ANY);
    EXPECT_FALSE(m_pDispatcher->Register(&object, 5));
    EXPECT_EQ(object.GetRegisteredController(), MIDI_CTL_ANY);

    m_pDispatcher->Unregister(&object);
    EXPECT_EQ(object.GetRegisteredController(), kMidiControllerNone);
    m_pDispatcher->SetControllerValue(5, 0.5f);
    m_pDispatcher->Tick(kSchedRate10Ms);
    EXPECT_TRUE(m_log.empty());
}

// Learning: an object of the any slot hears controller 11 and rebinds itself to it inside the tick; from
// then on it hears 11 only. A value that a handler sets during the tick is heard at the next one.
TEST_F(CMidiControllerEventDispatcherTest, HandlersMayRebindAndSetValuesInsideTheTick)
{
    LearningControllable learner(m_log, "l");
    learner.m_onController = [this, &learner](int controller)
    {
        if (learner.GetRegisteredController() != MIDI_CTL_ANY)
            return;
        m_pDispatcher->Unregister(&learner);
        m_pDispatcher->Register(&learner, controller);
        m_pDispatcher->SetControllerValue(130, 0.75f);
    };
    m_pDispatcher->Register(&learner, MIDI_CTL_ANY);
    m_pDispatcher->SetControllerValue(11, 0.5f);
    m_pDispatcher->SetControllerValue(12, 0.5f);
    m_pDispatcher->Tick(kSchedRate10Ms);
    EXPECT_EQ(learner.GetRegisteredController(), 11);
    EXPECT_EQ(m_log, Log{"l:ctl 11 0.50000"});
    EXPECT_TRUE(m_pDispatcher->IsChanged(130));

    m_log.clear();
    m_pDispatcher->SetControllerValue(11, 1.0f);
    m_pDispatcher->Tick(kSchedRate10Ms);
    EXPECT_EQ(m_log, Log{"l:ctl 11 1.00000"});
    EXPECT_FALSE(m_pDispatcher->IsChanged(130));
}

// A full slot list refuses only its own 129th listener; bindings registered after it still work.
TEST_F(CMidiControllerEventDispatcherTest, AFullListRefusesOnlyItsOwnExcess)
{
    std::vector<std::unique_ptr<RecordingControllable>> objects;
    for (int i = 0; i < 130; ++i)
        objects.push_back(std::make_unique<RecordingControllable>(m_log, "n" + std::to_string(i)));
    for (int i = 0; i < 128; ++i)
        EXPECT_TRUE(m_pDispatcher->Register(objects[i].get(), 7));
    EXPECT_FALSE(m_pDispatcher->Register(objects[128].get(), 7));
    EXPECT_FALSE(m_pDispatcher->Register(objects[129].get(), 8));
    EXPECT_EQ(m_pDispatcher->GetList(7)->GetCount(), 128);
    EXPECT_EQ(m_pDispatcher->GetList(8)->GetCount(), 1);

    m_pDispatcher->SetControllerValue(8, 0.5f);
    m_pDispatcher->Tick(kSchedRate10Ms);
    EXPECT_EQ(m_log, Log{"n129:ctl 8 0.50000"});
}

// When one of a full list's listeners leaves, the earliest one it refused takes the free place (at the end,
// as a refill would order it); later ones still wait.
TEST_F(CMidiControllerEventDispatcherTest, AListenerLeavingAFullListLetsTheEarliestRefusedOneIn)
{
    std::vector<std::unique_ptr<RecordingControllable>> objects;
    for (int i = 0; i < 130; ++i)
    {
        objects.push_back(std::make_unique<RecordingControllable>(m_log, "n" + std::to_string(i)));
        m_pDispatcher->Register(objects.back().get(), 7);
    }
    m_pDispatcher->Unregister(objects[3].get());
    const CMidiControllableList* pList = m_pDispatcher->GetList(7);
    ASSERT_EQ(pList->GetCount(), 128);
    EXPECT_EQ(pList->Get(2), objects[2].get());
    EXPECT_EQ(pList->Get(3), objects[4].get());
    EXPECT_EQ(pList->Get(127), objects[128].get());
    EXPECT_FALSE(pList->Contains(objects[129].get()));
    EXPECT_FALSE(pList->Contains(objects[3].get()));
}

// Listeners leave (themselves or others, in the same list) while a value is delivered: the others all hear
// it once, the ones gone do not.
TEST_F(CMidiControllerEventDispatcherTest, ListenersLeavingDuringDeliverySkipNoOther)
{
    LearningControllable a(m_log, "a"), b(m_log, "b"), c(m_log, "c"), d(m_log, "d"), any(m_log, "any");
    for (LearningControllable* p : {&a, &b, &c, &d})
        m_pDispatcher->Register(p, 7);
    m_pDispatcher->Register(&any, MIDI_CTL_ANY);
    b.m_onController = [&](int)
    {
        m_pDispatcher->Unregister(&b);
        m_pDispatcher->Unregister(&a);
        m_pDispatcher->Unregister(&c);
    };
    m_pDispatcher->SetControllerValue(7, 0.5f);
    m_pDispatcher->Tick(kSchedRate10Ms);
    EXPECT_EQ(m_log, (Log{"a:ctl 7 0.50000", "b:ctl 7 0.50000", "d:ctl 7 0.50000", "any:ctl 7 0.50000"}));
}

// Program parameters set virtual controllers from the host's threads while the audio thread ticks under
// the program lock: every value ends up delivered, and the last one is the one heard.
TEST_F(CMidiControllerEventDispatcherTest, ValuesFromAnotherThreadDoNotRaceTheTick)
{
    RecordingControllable any(m_log, "any");
    m_pDispatcher->Register(&any, MIDI_CTL_ANY);
    std::atomic<bool> done{false};
    std::thread host(
        [this, &done]
        {
            for (int i = 1; i <= 20000; ++i)
                m_pDispatcher->SetControllerValue(128 + i % 8, static_cast<float>(i) / 20000.0f);
            done = true;
        });
    while (!done)
    {
        wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
        RunTicks(10);
    }
    host.join();
    m_pDispatcher->Tick(kSchedRate10Ms);
    EXPECT_EQ(m_pDispatcher->GetChangedCount(), 0);
    const auto last128 =
        std::find_if(m_log.rbegin(), m_log.rend(),
                     [](const std::string& entry) { return entry.rfind("any:ctl 128 ", 0) == 0; });
    ASSERT_NE(last128, m_log.rend());
    EXPECT_EQ(*last128, "any:ctl 128 1.00000");
}
