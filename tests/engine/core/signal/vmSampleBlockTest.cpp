// Tick blocks: the SSE and scalar sums agree, silence detection, alignment and resizing on rate changes.

#include "engine/core/signal/vmSampleBlock.h"

#include "engine/core/signal/vmMixAdd.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// 16 bytes is one SSE register of four floats, the alignment that aligned loads and stores
// require.
bool IsAligned(const float* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

// Draws left and right alternately from the caller's generator, so a second block filled from it
// gets different values. Only the block's current tick is written.
void Fill(vmSampleBlock& block, std::mt19937& random)
{
    std::uniform_real_distribution<float> sample(-2.0f, 2.0f);
    for (int i = 0; i < block.GetSamplesPerTick(); ++i)
    {
        block.GetLeft()[i] = sample(random);
        block.GetRight()[i] = sample(random);
    }
}
} // namespace

TEST(vmMixAdd, SseAndScalarGiveIdenticalSums)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1e6f, 1e6f);
    alignas(16) float src[192], scalar[192], sse[192];
    // All lengths are multiples of four, whole SSE registers; 44 is the tick at 44.1 kHz and 192
    // fills the arrays.
    for (int n : {4, 44, 192})
    {
        for (int i = 0; i < n; ++i)
        {
            src[i] = sample(random);
            // The destination stays within +-1 while the source reaches +-1e6, so most sums must
            // round, and a difference in rounding between the two paths would show.
            scalar[i] = sse[i] = sample(random) * 1e-6f;
        }
        MixAddScalar(scalar, src, n);
        MixAddSse(sse, src, n);
        // Compares bits, not values: a last-digit difference or a zero of the other sign would
        // fail.
        EXPECT_EQ(std::memcmp(scalar, sse, n * sizeof(float)), 0) << n;
    }
}

// Both paths of vmSampleBlock::Add at every supported rate.
TEST(vmSampleBlock, AddIsTheSameWithAndWithoutSse)
{
    auto pEnv = miditest::MakeInstance();
    std::mt19937 random(3);
    for (float rate : {32000.f, 44100.f, 48000.f, 88200.f, 96000.f, 176400.f, 192000.f})
    {
        // Set before the blocks are built, so they start with this rate's tick length.
        pEnv->setSampleRate(rate);
        vmSampleBlock sseSum(pEnv.get()), scalarSum(pEnv.get()), other(pEnv.get());
        Fill(other, random);
        Fill(sseSum, random);
        // Both sums need the same starting content, because Add accumulates into what the block
        // already holds.
        std::memcpy(scalarSum.GetLeft(), sseSum.GetLeft(), sseSum.GetSamplesPerTick() * sizeof(float));
        std::memcpy(scalarSum.GetRight(), sseSum.GetRight(), sseSum.GetSamplesPerTick() * sizeof(float));
        sseSum.SetUseSse(true);
        scalarSum.SetUseSse(false);
        sseSum.Add(other);
        scalarSum.Add(other);
        const std::size_t bytes = other.GetSamplesPerTick() * sizeof(float);
        EXPECT_EQ(std::memcmp(sseSum.GetLeft(), scalarSum.GetLeft(), bytes), 0) << rate;
        EXPECT_EQ(std::memcmp(sseSum.GetRight(), scalarSum.GetRight(), bytes), 0) << rate;
        EXPECT_FLOAT_EQ(scalarSum.GetLeft()[3], sseSum.GetLeft()[3]);
    }
}

TEST(vmSampleBlock, SilentWithinAThousandth)
{
    auto pEnv = miditest::MakeInstance();
    vmSampleBlock block(pEnv.get());
    EXPECT_TRUE(block.IsSilent());
    for (int i = 0; i < block.GetSamplesPerTick(); ++i)
    {
        // Exactly 0.001 of either sign still counts as silent; the limit itself is included.
        block.GetLeft()[i] = i % 2 == 0 ? 0.001f : -0.001f;
        block.GetRight()[i] = -0.001f;
    }
    EXPECT_TRUE(block.IsSilent());
    for (float* channel : {block.GetLeft(), block.GetRight()})
    {
        // The last sample is the one a scan that stops early would miss. It is zeroed again
        // afterwards, so the right channel is then tested without help from the left.
        channel[block.GetSamplesPerTick() - 1] = 0.0011f;
        EXPECT_FALSE(block.IsSilent());
        channel[block.GetSamplesPerTick() - 1] = 0.0f;
    }
    // A negative peak in the middle of the tick: the test must use the magnitude, not the signed
    // value.
    block.GetRight()[5] = -0.0011f;
    EXPECT_FALSE(block.IsSilent());
    block.Clear();
    EXPECT_TRUE(block.IsSilent());
}

// A new rate at the start of a block gives every block the new tick, cleared and aligned; a tick larger
// than any supported rate's still gets room.
TEST(vmSampleBlock, FollowsTheSampleRate)
{
    auto pEnv = miditest::MakeInstance();
    vmSampleBlock block(pEnv.get());
    EXPECT_EQ(block.GetSamplesPerTick(), 44);
    struct Case
    {
        float rate;
        int samples;
    };
    // The order makes the tick grow and shrink: 44 to 96, back to 44, up to 768, then down to 192
    // samples.
    for (const Case& c : {Case{96000.f, 96}, Case{44100.f, 44}, Case{768000.f, 768}, Case{192000.f, 192}})
    {
        // A loud sample before the change, so that the silence check below proves the block was
        // cleared.
        block.GetLeft()[0] = 1.0f;
        pEnv->setSampleRate(c.rate);
        EXPECT_EQ(block.GetSamplesPerTick(), c.samples);
        // The tick splits into groups of four with no remainder, as in 11 quads for 44 samples.
        EXPECT_EQ(block.GetQuadsPerTick() * 4, c.samples);
        EXPECT_TRUE(IsAligned(block.GetLeft()) && IsAligned(block.GetRight()));
        EXPECT_TRUE(block.IsSilent()) << c.rate;
        // Every sample of the new tick is writable (the sanitizer build checks the bounds).
        block.GetLeft()[c.samples - 1] = block.GetRight()[c.samples - 1] = 0.5f;
    }
}
