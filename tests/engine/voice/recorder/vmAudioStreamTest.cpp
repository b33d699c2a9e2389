// The audio side of the recorder on its own: which ticks go into which node, when a node is handed over,
// and how a recording ends when the writer cannot keep up or the tick size changes. The test stands for
// the writer thread.

#include "engine/voice/recorder/vmAudioStream.h"
#include "engine/core/signal/vmSampleBlock.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
class vmAudioStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stream.Reserve(env->GetSampleRateInfo().GetSamplesPerTick());
        stream.Begin(false);
    }

    // A tick whose samples all carry its number (the first frame of the left side is what the tests read).
    void Put(int tick, float level = 0.5f)
    {
        std::fill(block.GetLeft(), block.GetLeft() + block.GetSamplesPerTick(), level);
        std::fill(block.GetRight(), block.GetRight() + block.GetSamplesPerTick(), -level);
        block.GetLeft()[0] = static_cast<float>(tick);
        stream.PutBlock(block);
    }

    // What the writer would take: the tick numbers in each node handed over, giving each node back.
    std::vector<std::vector<int>> TakeNodes()
    {
        std::vector<std::vector<int>> nodes;
        while (const vmAudioStreamNode* pNode = stream.PeekNode())
        {
            std::vector<int> ticks;
            for (int t = 0; t < pNode->tickCount; ++t)
                ticks.push_back(
                    static_cast<int>(pNode->pLeft[static_cast<std::size_t>(t * pNode->framesPerTick)]));
            nodes.push_back(ticks);
            stream.ReleaseNode();
        }
        return nodes;
    }

    std::unique_ptr<testsupport::CTestEnv> env = testsupport::MakeEnv();
    vmSampleBlock block{env.get()};
    vmAudioStream stream;
};

std::vector<int> Range(int first, int count)
{
    std::vector<int> ticks(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        ticks[static_cast<std::size_t>(i)] = first + i;
    return ticks;
}
} // namespace

TEST_F(vmAudioStreamTest, ANodeIsHandedOverWhenTheTickAfterItArrivesOrAtTheEnd)
{
    for (int tick = 0; tick < vmAudioStream::kTicksPerNode; ++tick)
        Put(tick);
    // Full, but nothing has followed it yet.
    EXPECT_TRUE(TakeNodes().empty());
    Put(500);
    EXPECT_EQ(TakeNodes(), std::vector<std::vector<int>>{Range(0, 500)});
    EXPECT_FALSE(stream.IsEnded());
    Put(501);
    stream.End(vmAudioStream::EndReason::kStopped);
    EXPECT_TRUE(stream.IsEnded());
    EXPECT_EQ(TakeNodes(), std::vector<std::vector<int>>{Range(500, 2)});
    EXPECT_EQ(stream.GetNodesHandedOver(), 2);
    // A second End hands nothing over again, and no tick is taken any more.
    stream.End(vmAudioStream::EndReason::kStopped);
    Put(502);
    EXPECT_EQ(stream.GetNodesHandedOver(), 2);
    EXPECT_TRUE(TakeNodes().empty());
}

TEST_F(vmAudioStreamTest, ExactlyOneFullNodeAfterFiveHundredTicks)
{
    for (int tick = 0; tick < vmAudioStream::kTicksPerNode; ++tick)
        Put(tick);
    stream.End(vmAudioStream::EndReason::kStopped);
    const auto nodes = TakeNodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].size(), 500u);
}

TEST_F(vmAudioStreamTest, WaitingForSoundDropsOnlyTheLeadingSilence)
{
    stream.Begin(true);
    Put(0, 0.0f);
    block.GetLeft()[0] = 0.0005f; // within the silence threshold
    stream.PutBlock(block);
    Put(1, 0.25f);
    Put(0, 0.0f); // silence after the sound is kept
    stream.End(vmAudioStream::EndReason::kStopped);
    const auto nodes = TakeNodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0], (std::vector<int>{1, 0}));
}

TEST_F(vmAudioStreamTest, NothingRecordedStillHandsOverOneEmptyNode)
{
    stream.Begin(true);
    Put(0, 0.0f);
    Put(0, 0.0f);
    stream.End(vmAudioStream::EndReason::kStopped);
    const auto nodes = TakeNodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_TRUE(nodes[0].empty());
}

TEST_F(vmAudioStreamTest, AWriterTooFarBehindEndsTheRecordingKeepingEveryFullNode)
{
    const int poolTicks = vmAudioStream::kNodeCount * vmAudioStream::kTicksPerNode;
    for (int tick = 0; tick < poolTicks + 10; ++tick)
        Put(tick);
    EXPECT_TRUE(stream.IsEnded());
    EXPECT_EQ(stream.GetEndReason(), vmAudioStream::EndReason::kOverrun);
    const auto nodes = TakeNodes();
    ASSERT_EQ(nodes.size(), static_cast<std::size_t>(vmAudioStream::kNodeCount));
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i], Range(static_cast<int>(i) * 500, 500));
}

TEST_F(vmAudioStreamTest, AWriterThatKeepsUpRecyclesThePool)
{
    const int ticks = 3 * vmAudioStream::kNodeCount * vmAudioStream::kTicksPerNode + 7;
    std::vector<int> taken;
    for (int tick = 0; tick < ticks; ++tick)
    {
        Put(tick);
        if (tick % 1000 == 999)
            for (const auto& node : TakeNodes())
                taken.insert(taken.end(), node.begin(), node.end());
    }
    stream.End(vmAudioStream::EndReason::kStopped);
    for (const auto& node : TakeNodes())
        taken.insert(taken.end(), node.begin(), node.end());
    EXPECT_EQ(stream.GetEndReason(), vmAudioStream::EndReason::kStopped);
    EXPECT_EQ(taken, Range(0, ticks));
}

TEST_F(vmAudioStreamTest, ATickOfAnotherSizeEndsTheRecordingBeforeItIsCopied)
{
    Put(0);
    testsupport::ApplySampleRate(*env, 96000.0f);
    ASSERT_EQ(block.GetSamplesPerTick(), 96);
    Put(1);
    EXPECT_EQ(stream.GetEndReason(), vmAudioStream::EndReason::kSampleRateChanged);
    EXPECT_EQ(TakeNodes(), std::vector<std::vector<int>>{Range(0, 1)});
}

TEST_F(vmAudioStreamTest, ARefusedStreamTakesNoMoreTicks)
{
    Put(0);
    stream.Refuse();
    Put(1);
    stream.End(vmAudioStream::EndReason::kStopped);
    EXPECT_EQ(TakeNodes(), std::vector<std::vector<int>>{Range(0, 1)});
}
