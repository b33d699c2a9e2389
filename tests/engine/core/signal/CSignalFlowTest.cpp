// Signal flow: output lists, per-voice routing, the activity of vias and drains, and the faults of a bad
// routing table (missing inputs or voices, cycles, targets that go away).

#include "engine/core/signal/CSignalFlowComponent.h"
#include "engine/core/signal/CSignalFlowMgr.h"

#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A module with per-voice channels, counting its activity changes.
class TestComponent : public CSignalFlowComponent
{
public:
    TestComponent(CAEEnv* pEnv, int type, const char* name, int voices)
        : CSignalFlowComponent(pEnv, type, name)
    {
        for (int i = 0; i < voices; ++i)
            m_voices.push_back(std::make_unique<CSignalFlowComponentChannel>(pEnv, this, kKindVoice));
    }
    int m_activeChanges = 0;

protected:
    void OnActiveChanged(bool) override { ++m_activeChanges; }

private:
    std::vector<std::unique_ptr<CSignalFlowComponentChannel>> m_voices;
};

// Two oscillators (16 voices), a filter (16 voices), an effect slot and the output bus, wired like the
// plug-in: oscillator to filter (id 1), effect slot (id 2) or bus (id 3, gain 0.33); filter to the slot or
// the bus; slot to the bus.
class CSignalFlowTest : public testing::Test
{
protected:
    CSignalFlowTest()
    {
        m_oscTargets.Add(1, &m_filter, 0, 1.0f);
        m_oscTargets.Add(2, &m_slot, 0, 1.0f);
        m_oscTargets.Add(3, &m_bus, 1, 0.33f);
        m_filterTargets.Add(2, &m_slot, 0, 1.0f);
        m_filterTargets.Add(3, &m_bus, 0, 1.0f);
        m_slotTargets.Add(3, &m_bus, 0, 1.0f);
        m_osc1.SetOutputTargets(&m_oscTargets);
        m_osc2.SetOutputTargets(&m_oscTargets);
        m_filter.SetOutputTargets(&m_filterTargets);
        m_slot.SetOutputTargets(&m_slotTargets);
    }

    std::unique_ptr<testsupport::CTestEnv> m_pEnv = miditest::MakeInstance(true);
    CSignalFlowMgr* m_pMgr = m_pEnv->GetSignalFlowMgr();
    TestComponent m_osc1{m_pEnv.get(), SFC_TYPE_SOURCE, "Osc1", 16};
    TestComponent m_osc2{m_pEnv.get(), SFC_TYPE_SOURCE, "Osc2", 16};
    TestComponent m_filter{m_pEnv.get(), SFC_TYPE_VIA, "Filter1", 16};
    TestComponent m_slot{m_pEnv.get(), SFC_TYPE_VIA, "Effect1", 0};
    TestComponent m_bus{m_pEnv.get(), SFC_TYPE_DRAIN, "Output", 0};
    COutputTargetList m_oscTargets, m_filterTargets, m_slotTargets{"Slot"};
};
} // namespace

TEST_F(CSignalFlowTest, ListsAreCopiedAndStartAtTheirFirstEntry)
{
    EXPECT_EQ(m_pMgr->GetSourceCount(), 2);
    EXPECT_EQ(m_pMgr->GetViaDrainCount(), 3);
    EXPECT_EQ(m_osc1.GetOutputTargets().GetName(), "Default");
    EXPECT_EQ(m_slot.GetOutputTargets().GetName(), "Slot");
    EXPECT_EQ(m_osc1.GetChannel(3)->GetOutputBlock(), m_filter.GetInputBlock(0));
    EXPECT_EQ(m_osc1.GetChannel(3)->GetOutputSlot(), m_filter.GetInput(0));
    // A bus without a list writes into its own block.
    EXPECT_FALSE(m_bus.IsOutputConnected());
    EXPECT_EQ(m_bus.GetOutputBlock(), &m_bus.GetOwnBlock());

    COutputTargetList full;
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(full.Add(i, &m_bus, 0, 1.0f), std::min(i, 20));
    EXPECT_EQ(full.GetCount(), 20);
    CSignalFlowComponent* pTarget = nullptr;
    int input = -1;
    float gain = 0.0f;
    EXPECT_FALSE(full.FindById(20, pTarget, input, gain));
    EXPECT_TRUE(m_oscTargets.FindById(-5, pTarget, input, gain));
    EXPECT_EQ(pTarget, &m_filter);
    EXPECT_FALSE(COutputTargetList().FindById(-1, pTarget, input, gain));
}

// A voice of an oscillator writes into the same voice of the filter; a target without voices collects
// every voice in its one input, with the entry's gain.
TEST_F(CSignalFlowTest, VoicesFollowTheSelectedOutput)
{
    ASSERT_TRUE(m_osc1.SetOutputById(1));
    for (int voice = 0; voice < 16; ++voice)
        EXPECT_EQ(m_osc1.GetChannel(voice)->GetOutputBlock(), m_filter.GetChannel(voice)->GetInputBlock(0));
    EXPECT_EQ(m_osc1.GetOutputBlock(), m_filter.GetInputBlock(0));
    EXPECT_EQ(m_osc1.GetOutputComponent(), &m_filter);

    ASSERT_TRUE(m_osc1.SetOutputById(3));
    for (int voice = 0; voice < 16; ++voice)
    {
        EXPECT_EQ(m_osc1.GetChannel(voice)->GetOutputBlock(), m_bus.GetInputBlock(1));
        EXPECT_FLOAT_EQ(m_osc1.GetChannel(voice)->GetGain(), 0.33f);
    }
}

// Vias and drains work only while an active source reaches them.
TEST_F(CSignalFlowTest, ActivityFollowsTheActiveSources)
{
    m_osc1.SetOutputById(1);
    m_osc2.SetOutputById(2);
    m_filter.SetOutputById(3);
    m_slot.SetOutputById(3);
    EXPECT_TRUE(m_filter.IsActive() && m_slot.IsActive() && m_bus.IsActive());

    m_osc1.SetActive(false);
    EXPECT_FALSE(m_filter.IsActive());
    EXPECT_FALSE(m_filter.GetChannel(15)->IsActive());
    EXPECT_TRUE(m_slot.IsActive() && m_bus.IsActive());
    m_osc2.SetActive(false);
    EXPECT_FALSE(m_slot.IsActive() || m_bus.IsActive());
    const int changes = m_filter.m_activeChanges;

    m_osc1.SetActive(true);
    EXPECT_TRUE(m_filter.IsActive() && m_bus.IsActive());
    EXPECT_FALSE(m_slot.IsActive());
    EXPECT_EQ(m_filter.m_activeChanges, changes + 1);
}

// Bad ids and entries: the result is false and the routing stays, but activity is still recomputed; an
// entry without target is logged.
TEST_F(CSignalFlowTest, UnknownIdsAndMissingTargetsChangeNothing)
{
    COutputTargetList withHole;
    withHole.Add(1, &m_filter, 0, 1.0f);
    withHole.Add(9, nullptr, 0, 1.0f);
    m_osc1.SetOutputTargets(&withHole);
    ASSERT_TRUE(m_osc1.SetOutputById(1));
    // Switched off behind the manager's back: the next routing call puts it right.
    m_filter.SetActive(false);

    EXPECT_FALSE(m_osc1.SetOutputById(77));
    EXPECT_TRUE(m_filter.IsActive());
    m_filter.SetActive(false);
    EXPECT_FALSE(m_osc1.SetOutputById(9));
    EXPECT_TRUE(m_filter.IsActive());
    EXPECT_EQ(m_osc1.GetOutputComponent(), &m_filter);
    EXPECT_EQ(m_osc1.GetChannel(0)->GetOutputBlock(), m_filter.GetChannel(0)->GetInputBlock(0));

    TestComponent unrouted(m_pEnv.get(), SFC_TYPE_NONE, "Loose", 0);
    EXPECT_FALSE(unrouted.SetOutputById(1));

    const int instance = m_pEnv->GetInstanceNumber();
    m_pEnv->FlushLog();
    const std::string log = miditest::ReadInstanceLog(instance);
    EXPECT_NE(log.find("CSignalFlowComponent::SetOutputById(9) output with this Id not found!!!"),
              std::string::npos);
    EXPECT_NE(log.find("CSignalFlowMgr::Register(SFC_TYPE_DRAIN)"), std::string::npos);
}

// Outputs that point at an input or a voice the target lacks write into the channel's own block, never
// through a null block.
TEST_F(CSignalFlowTest, MissingInputsAndVoicesAreRoutedIntoTheOwnBlock)
{
    TestComponent smallFilter(m_pEnv.get(), SFC_TYPE_VIA, "Filter2", 4);
    COutputTargetList list;
    list.Add(1, &smallFilter, 0, 1.0f);
    list.Add(2, &m_slot, 2, 1.0f);
    m_osc1.SetOutputTargets(&list);

    ASSERT_TRUE(m_osc1.SetOutputById(1));
    EXPECT_EQ(m_osc1.GetChannel(3)->GetOutputBlock(), smallFilter.GetChannel(3)->GetInputBlock(0));
    for (int voice = 4; voice < 16; ++voice)
    {
        CSignalFlowComponentChannel* pChannel = m_osc1.GetChannel(voice);
        EXPECT_EQ(pChannel->GetOutputBlock(), &pChannel->GetOwnBlock());
        EXPECT_NE(pChannel->GetOutputSlot(), nullptr);
    }

    m_osc1.SetOutputById(2);
    for (int voice = 0; voice < 16; ++voice)
        EXPECT_FALSE(m_osc1.GetChannel(voice)->IsOutputConnected());
    EXPECT_EQ(m_osc1.GetOutputComponent(), nullptr);
    // A list whose first entry names input 2 starts unconnected as well.
    COutputTargetList badFirst;
    badFirst.Add(5, &m_slot, 2, 1.0f);
    m_osc2.SetOutputTargets(&badFirst);
    EXPECT_FALSE(m_osc2.GetChannel(0)->IsOutputConnected());
    m_osc2.GetChannel(0)->GetOutputBlock()->Add(m_osc2.GetOwnBlock());
}

// Two effect slots whose outputs lead to each other: the walk ends and both count as reached.
TEST_F(CSignalFlowTest, ActivityWalkEndsOnACycle)
{
    TestComponent slotB(m_pEnv.get(), SFC_TYPE_VIA, "Effect2", 0);
    COutputTargetList toB, toA;
    toB.Add(1, &slotB, 0, 1.0f);
    toA.Add(1, &m_slot, 0, 1.0f);
    m_slot.SetOutputTargets(&toB);
    slotB.SetOutputTargets(&toA);
    m_slot.SetOutputById(1);
    slotB.SetOutputById(1);
    m_osc1.SetOutputById(2);
    EXPECT_TRUE(m_slot.IsActive() && slotB.IsActive());
    EXPECT_FALSE(m_bus.IsActive());
}

// At most 16 per-voice channels; a later mono channel takes the component's place as mono channel.
TEST_F(CSignalFlowTest, ChannelLimitsAndMonoChannel)
{
    TestComponent crowded(m_pEnv.get(), SFC_TYPE_NONE, "Crowded", 17);
    EXPECT_EQ(crowded.GetChannelCount(), 16);
    EXPECT_EQ(crowded.GetMonoChannel(), &crowded);
    CSignalFlowComponentChannel mono(m_pEnv.get(), &crowded, CSignalFlowComponentChannel::kKindMono);
    EXPECT_EQ(crowded.GetMonoChannel(), &mono);
    crowded.SetOutputTargets(&m_oscTargets);
    crowded.SetOutputById(3);
    EXPECT_EQ(mono.GetOutputBlock(), m_bus.GetInputBlock(1));
}

// A target that goes away leaves no component writing into its freed blocks.
TEST_F(CSignalFlowTest, ATargetThatGoesAwayDisconnectsItsSources)
{
    auto pTemporary = std::make_unique<TestComponent>(m_pEnv.get(), SFC_TYPE_VIA, "Temp", 16);
    COutputTargetList list;
    list.Add(1, pTemporary.get(), 0, 1.0f);
    m_osc1.SetOutputTargets(&list);
    m_osc1.SetOutputById(1);
    ASSERT_TRUE(m_osc1.GetChannel(0)->IsOutputConnected());
    pTemporary.reset();
    EXPECT_EQ(m_osc1.GetOutputComponent(), nullptr);
    EXPECT_FALSE(m_osc1.GetChannel(0)->IsOutputConnected());
    EXPECT_FALSE(m_osc1.IsOutputConnected());
    EXPECT_EQ(m_pMgr->GetViaDrainCount(), 3);
}
