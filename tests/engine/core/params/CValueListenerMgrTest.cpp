/*
 * Registers recording listeners with a CValueListenerMgr, sends one notification and compares a
 * shared log with what should have arrived. The log gets one entry per call, in call order, so the
 * entry at index i shows both who was called and when. The first test covers which id a listener
 * receives, the second the capacity limit and refused registrations.
 */
#include "engine/core/params/CValueListenerMgr.h"

#include "engine/core/params/CValueListener.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Received
{
    int listener;
    int id;
    float value;
};

class RecordingValueListener : public CValueListener
{
public:
    RecordingValueListener(int name, std::vector<Received>& log) : m_name(name), m_log(log) {}
    void OnValue(int id, float value) override { m_log.push_back(Received{m_name, id, value}); }

private:
    int m_name;
    std::vector<Received>& m_log;
};
} // namespace

TEST(CValueListenerMgrTest, NegativeIdTakesCallersIdOthersTheirOwn)
{
    std::vector<Received> log;
    RecordingValueListener a(0, log), b(1, log), c(2, log), d(3, log);
    CValueListenerMgr mgr;
    EXPECT_TRUE(mgr.AddValueListener(&a, 3));
    EXPECT_TRUE(mgr.AddValueListener(&b, -1));
    EXPECT_TRUE(mgr.AddValueListener(&c, 0));
    EXPECT_TRUE(mgr.AddValueListener(&d, -5));

    mgr.NotifyValueListeners(0.25f, 9);

    ASSERT_EQ(log.size(), 4u);
    // a and c keep their registered 3 and 0, while b (-1) and d (-5) get the caller's 9. Zero
    // counts as an id of its own.
    const int expectedIds[] = {3, 9, 0, 9};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(log[i].listener, i);
        EXPECT_EQ(log[i].id, expectedIds[i]);
        EXPECT_EQ(log[i].value, 0.25f);
    }
}

TEST(CValueListenerMgrTest, ThirtyThirdListenerIsIgnored)
{
    std::vector<Received> log;
    std::vector<RecordingValueListener> listeners;
    // The bound is inclusive, to make one listener more than fits. All are built before an address
    // is taken, as growth of the vector would move them.
    for (int i = 0; i <= CValueListenerMgr::kMaxValueListeners; ++i)
        listeners.emplace_back(i, log);
    CValueListenerMgr mgr;
    EXPECT_FALSE(mgr.AddValueListener(nullptr, 1));
    for (int i = 0; i < CValueListenerMgr::kMaxValueListeners; ++i)
        EXPECT_TRUE(mgr.AddValueListener(&listeners[i], i));
    EXPECT_FALSE(mgr.AddValueListener(&listeners.back(), 99));
    EXPECT_EQ(mgr.GetValueListenerCount(), CValueListenerMgr::kMaxValueListeners);

    mgr.NotifyValueListeners(1.5f, -1);
    ASSERT_EQ(log.size(), static_cast<size_t>(CValueListenerMgr::kMaxValueListeners));
    for (int i = 0; i < CValueListenerMgr::kMaxValueListeners; ++i)
    {
        EXPECT_EQ(log[i].listener, i);
        EXPECT_EQ(log[i].id, i);
    }
}
