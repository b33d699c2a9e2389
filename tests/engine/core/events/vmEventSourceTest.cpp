#include "engine/core/events/vmEventSource.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/events/vmEventListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
struct Call
{
    int listener;
    int event;
    int value;
    void* sender;
};

// Records every call into a shared log and answers a fixed result; an optional action runs inside OnEvent.
class RecordingListener : public vmEventListener
{
public:
    RecordingListener(int name, std::vector<Call>& log, int answer = 0)
        : m_name(name), m_log(log), m_answer(answer)
    {
    }

    int OnEvent(int event, int value, void* sender) override
    {
        m_log.push_back(Call{m_name, event, value, sender});
        if (m_action)
            m_action(event);
        return m_answer;
    }

    std::function<void(int event)> m_action;

private:
    int m_name;
    std::vector<Call>& m_log;
    int m_answer;
};

// Stays inside its first call until released; counts the calls that come after its removal returned.
class BlockingListener : public vmEventListener
{
public:
    BlockingListener(std::atomic<bool>& inside, std::atomic<bool>& release, const std::atomic<bool>& removed,
                     std::atomic<int>& callsAfterRemoval)
        : m_inside(inside), m_release(release), m_removed(removed), m_callsAfterRemoval(callsAfterRemoval)
    {
    }

    int OnEvent(int, int, void*) override
    {
        if (m_removed)
            ++m_callsAfterRemoval;
        m_inside = true;
        while (!m_release)
            std::this_thread::yield();
        return 0;
    }

private:
    std::atomic<bool>& m_inside;
    std::atomic<bool>& m_release;
    const std::atomic<bool>& m_removed;
    std::atomic<int>& m_callsAfterRemoval;
};

class CountingListener : public vmEventListener
{
public:
    int OnEvent(int, int, void*) override
    {
        ++calls;
        return 0;
    }
    std::atomic<int> calls{0};
};

std::vector<int> CalledListeners(const std::vector<Call>& log)
{
    std::vector<int> names;
    for (const Call& call : log)
        names.push_back(call.listener);
    return names;
}
} // namespace

TEST(vmEventSourceTest, IdChoiceIsPerListenerAndAnswersAreCounted)
{
    std::vector<Call> log;
    RecordingListener b(0, log, 0), a(1, log, 1), c(2, log, 1);
    vmEventSource source;
    EXPECT_EQ(source.AddListener(&b, -1), 0);
    EXPECT_EQ(source.AddListener(&a, 7), 0);
    EXPECT_EQ(source.AddListener(&c, -1), 0);

    int sender = 0;
    EXPECT_EQ(source.Notify(kEventWaveChanged, 5, &sender), 2);

    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(CalledListeners(log), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(log[0].value, 5);
    EXPECT_EQ(log[1].value, 7);
    EXPECT_EQ(log[2].value, 5); // a listener after one with an id still gets the event's value
    for (const Call& call : log)
    {
        EXPECT_EQ(call.event, kEventWaveChanged);
        EXPECT_EQ(call.sender, &sender);
    }
}

TEST(vmEventSourceTest, DuplicateAddKeepsFirstRegistration)
{
    std::vector<Call> log;
    RecordingListener a(0, log), b(1, log);
    vmEventSource source;
    source.AddListener(&a, 7);
    source.AddListener(&b, -1);

    EXPECT_EQ(source.AddListener(&b, 9), 1);
    EXPECT_EQ(source.AddListener(&a, 3), 0);
    EXPECT_EQ(source.GetListenerCount(), 2);

    source.Notify(kEventTempoChanged, 5, nullptr);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].value, 7);
    EXPECT_EQ(log[1].value, 5);
}

TEST(vmEventSourceTest, RemoveReportsPositionAndUnknownChangesNothing)
{
    std::vector<Call> log;
    RecordingListener a(0, log), b(1, log), c(2, log), stranger(3, log);
    vmEventSource source;
    source.AddListener(&a, 10);
    source.AddListener(&b, 11);
    source.AddListener(&c, 12);

    EXPECT_EQ(source.RemoveListener(&stranger), -1);
    EXPECT_EQ(source.RemoveListener(nullptr), -1);
    EXPECT_EQ(source.AddListener(nullptr, 0), -1);
    EXPECT_EQ(source.GetListenerCount(), 3);

    EXPECT_EQ(source.RemoveListener(&b), 1);
    EXPECT_EQ(source.RemoveListener(&b), -1);
    source.Notify(kEventRepaint, 0, nullptr);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].value, 10);
    EXPECT_EQ(log[1].value, 12); // ids stay with their listeners
}

// A listener removes a listener (itself or another) while the source notifies: nobody is skipped, nobody is
// called twice, and the removed one is not called once it is gone.
TEST(vmEventSourceTest, RemovalDuringNotifySkipsNobody)
{
    struct Case
    {
        int remover;
        int target;
    };
    const Case cases[] = {{1, 1}, {0, 0}, {3, 3}, {1, 2}, {1, 3}, {2, 0}, {3, 1}, {0, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "remover " << c.remover << " target " << c.target);
        std::vector<Call> log;
        std::vector<RecordingListener> listeners;
        listeners.reserve(4);
        for (int i = 0; i < 4; ++i)
            listeners.emplace_back(i, log);
        vmEventSource source;
        for (RecordingListener& listener : listeners)
            source.AddListener(&listener, -1);
        RecordingListener* pTarget = &listeners[c.target];
        listeners[c.remover].m_action = [&](int) { source.RemoveListener(pTarget); };

        source.Notify(1, 0, nullptr);
        std::vector<int> expected;
        for (int i = 0; i < 4; ++i)
        {
            if (i != c.target || c.target <= c.remover)
                expected.push_back(i);
        }
        EXPECT_EQ(CalledListeners(log), expected);

        log.clear();
        source.Notify(2, 0, nullptr);
        expected.clear();
        for (int i = 0; i < 4; ++i)
        {
            if (i != c.target)
                expected.push_back(i);
        }
        EXPECT_EQ(CalledListeners(log), expected);
    }
}

TEST(vmEventSourceTest, ListenerAddedDuringNotifyHearsOnlyLaterEvents)
{
    std::vector<Call> log;
    RecordingListener a(0, log), b(1, log), late(2, log);
    vmEventSource source;
    source.AddListener(&a, -1);
    source.AddListener(&b, -1);
    a.m_action = [&](int) { source.AddListener(&late, -1); };

    source.Notify(1, 0, nullptr);
    EXPECT_EQ(CalledListeners(log), (std::vector<int>{0, 1}));
    log.clear();
    source.Notify(2, 0, nullptr);
    EXPECT_EQ(CalledListeners(log), (std::vector<int>{0, 1, 2}));
}

// A handler notifies the same source again and a listener removes itself in the inner notification; the
// outer walk must still reach every remaining listener exactly once.
TEST(vmEventSourceTest, NestedNotifyWithRemovalKeepsOuterWalk)
{
    std::vector<Call> log;
    RecordingListener a(0, log), b(1, log), c(2, log);
    vmEventSource source;
    source.AddListener(&a, -1);
    source.AddListener(&b, -1);
    source.AddListener(&c, -1);
    a.m_action = [&](int event)
    {
        if (event == 1)
            source.Notify(2, 0, nullptr);
    };
    b.m_action = [&](int event)
    {
        if (event == 2)
            source.RemoveListener(&b);
    };

    source.Notify(1, 0, nullptr);
    std::vector<std::pair<int, int>> calls;
    for (const Call& call : log)
        calls.emplace_back(call.listener, call.event);
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}};
    EXPECT_EQ(calls, expected);
}

// A shared source (the program manager's): one thread notifies while another removes the listener being
// called. The removal waits for the call to end, and the listener is never called once its removal returned
// (the editor's fields are deleted right after they leave the list).
TEST(vmEventSourceTest, AListenerRemovedOnAnotherThreadIsNotCalledAfterTheRemovalReturned)
{
    vmEventSource source(vmEventSource::EThreads::kShared);
    std::atomic<bool> inside{false}, release{false}, removed{false};
    std::atomic<int> callsAfterRemoval{0};
    BlockingListener listener(inside, release, removed, callsAfterRemoval);
    source.AddListener(&listener, -1);

    std::thread notifier([&] { source.Notify(1, 0, nullptr); });
    while (!inside)
        std::this_thread::yield();
    std::thread remover(
        [&]
        {
            source.RemoveListener(&listener);
            removed = true;
        });
    // While the listener is inside its call, the removal has not returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed.load());
    release = true;
    notifier.join();
    remover.join();
    EXPECT_TRUE(removed.load());
    source.Notify(2, 0, nullptr);
    EXPECT_EQ(source.GetListenerCount(), 0);
    EXPECT_EQ(callsAfterRemoval.load(), 0);

    // Many rounds of adding, notifying and removing from two threads (the sanitizer build watches them).
    std::atomic<bool> stop{false};
    CountingListener counted;
    std::thread notifying(
        [&]
        {
            while (!stop)
                source.Notify(3, 0, nullptr);
        });
    for (int round = 0; round < 2000; ++round)
    {
        source.AddListener(&counted, -1);
        source.RemoveListener(&counted);
        const int seen = counted.calls.load();
        std::this_thread::yield();
        EXPECT_EQ(counted.calls.load(), seen) << round;
    }
    stop = true;
    notifying.join();
}
