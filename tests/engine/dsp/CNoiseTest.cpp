#include "engine/dsp/CNoise.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/services/vmRandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr float kSupportedRates[] = {32000.f, 44100.f, 48000.f, 88200.f, 96000.f, 176400.f, 192000.f};

class CNoiseTest : public ::testing::Test
{
protected:
    CSampleRateInfo m_rateInfo;
    vmRandomGenerator m_random{1};
};

std::vector<float> FetchTick(const CNoise& noise, CNoiseReader& reader)
{
    std::vector<float> tick(noise.GetTickLength());
    noise.Fetch(reader, tick.data(), static_cast<int>(tick.size()));
    return tick;
}
} // namespace

// Zero mean, 2048 ticks and at least two seconds long, at every supported rate. The values span the
// generator's 0..32767 scaled to 0..1.96006, moved down by their own mean: about +-0.98, the exact bounds
// leaning by as much as that mean strays from the middle (0.98003). Here the largest excursion is 0.9828 (the
// first build, at 44.1 kHz); a fixed +-0.981 holds only when the mean lands within 0.001 of the middle,
// which a stretch of 90000 random values does not promise.
TEST_F(CNoiseTest, BufferIsZeroMeanAroundTheScaledGeneratorRangeAnd2048TicksLong)
{
    CNoise noise(m_rateInfo, m_random);
    const float* const buffer = noise.GetBuffer();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % 16, 0u);
    const float fullRange = vmRandomGenerator::kRandMax * CNoise::kRandScale;
    for (float rate : kSupportedRates)
    {
        ASSERT_TRUE(m_rateInfo.Set(rate));
        EXPECT_EQ(noise.GetBuffer(), buffer) << "rebuilt in place";
        EXPECT_EQ(noise.GetGeneration(), static_cast<int>(rate));
        EXPECT_EQ(noise.GetTickLength(), m_rateInfo.GetSamplesPerTick());
        EXPECT_EQ(noise.GetLength(), 2048 * m_rateInfo.GetSamplesPerTick()) << rate;
        EXPECT_GE(noise.GetLength(), 2.0f * rate);
        double sum = 0.0;
        float lowest = 0.0f, highest = 0.0f;
        for (int i = 0; i < noise.GetLength(); ++i)
        {
            sum += buffer[i];
            lowest = std::min(lowest, buffer[i]);
            highest = std::max(highest, buffer[i]);
        }
        EXPECT_NEAR(sum / noise.GetLength(), 0.0, 1e-4) << rate;
        EXPECT_NEAR(highest - lowest, fullRange, 1e-5f) << rate;
        EXPECT_NEAR(-lowest, fullRange / 2, 0.005f) << rate;
        EXPECT_LE(std::max(-lowest, highest), 0.985f) << rate;
    }
}

// The values are the C runtime's sequence, scaled and shifted by the mean.
TEST_F(CNoiseTest, ValuesComeFromTheEnginesGenerator)
{
    CNoise noise(m_rateInfo, m_random);
    const float* buffer = noise.GetBuffer();
    const float shift = buffer[0] - 41 * CNoise::kRandScale;
    const int expected[] = {41, 18467, 6334, 26500};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(buffer[i] - shift, expected[i] * CNoise::kRandScale, 1e-6f) << i;
    EXPECT_NEAR(shift, -0.98f, 0.01f);
}

TEST_F(CNoiseTest, ReadersTakeTheStridesInTurnAndStartAtTheirVoice)
{
    CNoise noise(m_rateInfo, m_random);
    const int tick = noise.GetTickLength();
    std::vector<int> strides;
    for (int i = 0; i < 26; ++i)
        strides.push_back(noise.GetReader(0).stride);
    EXPECT_EQ(strides[0], 3);
    EXPECT_EQ(strides[23], 89);
    EXPECT_EQ(strides[24], 1); // 25th reader: index 0
    EXPECT_EQ(strides[25], 3); // 26th: index 1

    CNoiseReader a = noise.GetReader(5), b = noise.GetReader(5 + 256);
    EXPECT_EQ(b.voice, 5);
    EXPECT_EQ(a.position, 5 * tick);
    EXPECT_EQ(b.position, a.position);
    EXPECT_NE(a.stride, b.stride);
    EXPECT_EQ(FetchTick(noise, a), FetchTick(noise, b)); // same start ...
    EXPECT_NE(FetchTick(noise, a), FetchTick(noise, b)); // ... then apart
    const std::vector<float> expected(noise.GetBuffer() + 5 * tick, noise.GetBuffer() + 6 * tick);
    CNoiseReader c = noise.GetReader(5);
    EXPECT_EQ(FetchTick(noise, c), expected);
}

// Every stride is odd, so a reader visits all 2048 ticks once before it repeats, at every rate.
TEST_F(CNoiseTest, EveryReaderRepeatsAfterExactly2048Ticks)
{
    CNoise noise(m_rateInfo, m_random);
    for (float rate : kSupportedRates)
    {
        ASSERT_TRUE(m_rateInfo.Set(rate));
        for (int i = 0; i < CNoise::kStrides; ++i)
        {
            CNoiseReader reader = noise.GetReader(3);
            const std::vector<float> first = FetchTick(noise, reader);
            const int start = 3 * noise.GetTickLength();
            for (int t = 1; t < 2048; ++t)
            {
                ASSERT_NE(reader.position, start) << rate << " stride " << reader.stride << " tick " << t;
                noise.Fetch(reader, nullptr, 0);
            }
            ASSERT_EQ(reader.position, start);
            EXPECT_EQ(FetchTick(noise, reader), first);
        }
    }
}

TEST_F(CNoiseTest, ReadersOfAnEarlierBuildAreRefreshedAtTheirNextFetch)
{
    CNoise noise(m_rateInfo, m_random);
    CNoiseReader reader = noise.GetReader(200);
    for (int t = 0; t < 100; ++t)
        FetchTick(noise, reader);
    ASSERT_TRUE(m_rateInfo.Set(32000.0f)); // a shorter buffer: the old position may lie beyond its end
    const std::vector<float> expected(noise.GetBuffer() + 200 * 32, noise.GetBuffer() + 201 * 32);
    EXPECT_EQ(FetchTick(noise, reader), expected);
    EXPECT_EQ(reader.generation, 32000);
    EXPECT_EQ(reader.step, reader.stride * 32);
}

// A fetch that ends exactly at the buffer end wraps to the start; a fetch longer than the rest wraps inside.
TEST_F(CNoiseTest, FetchesWrapAtTheEnd)
{
    CNoise noise(m_rateInfo, m_random);
    const int tick = noise.GetTickLength();
    CNoiseReader reader = noise.GetReader(0);
    reader.position = noise.GetLength() - tick;
    FetchTick(noise, reader);
    EXPECT_EQ(reader.position, reader.step - tick);

    reader.position = noise.GetLength() - 3;
    std::vector<float> odd(7);
    noise.Fetch(reader, odd.data(), 7);
    EXPECT_EQ(odd[2], noise.GetBuffer()[noise.GetLength() - 1]);
    EXPECT_EQ(odd[3], noise.GetBuffer()[0]);
}

// A rate without a tick would double the length forever; the length rule ends and stays within capacity.
TEST(CNoise, BufferLengthEndsForAnyTick)
{
    struct Case
    {
        int samplesPerTick;
        float rateHz;
        int capacity;
        int expected;
    };
    const Case cases[] = {
        {44, 44100.f, 1 << 20, 44 * 2048}, {32, 32000.f, 1 << 20, 32 * 2048}, {0, 44100.f, 1 << 20, 131072},
        {-8, 1000.f, 1 << 20, 2048},       {0, 0.f, 1 << 20, 1024},           {192, 192000.f, 393216, 393216},
        {768, 768000.f, 393216, 393216},   {4, NAN, 1 << 20, 4096},           {1000, 1e9f, 5000, 5000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNoise::BufferLength(c.samplesPerTick, c.rateHz, c.capacity), c.expected)
            << c.samplesPerTick << " " << c.rateHz;
}

// Rates beyond the supported ones still build a buffer inside the room reserved at construction.
TEST_F(CNoiseTest, UnsupportedRatesStayInsideTheBuffer)
{
    CNoise noise(m_rateInfo, m_random);
    CNoiseReader reader = noise.GetReader(255);
    for (float rate : {1.0f, 3999.0f, 22050.0f, 384000.0f, 768000.0f})
    {
        ASSERT_TRUE(m_rateInfo.Set(rate));
        EXPECT_LE(noise.GetLength(), 393216) << rate;
        EXPECT_EQ(noise.GetLength() % noise.GetTickLength(), 0) << rate;
        for (int t = 0; t < 300; ++t)
        {
            const std::vector<float> tick = FetchTick(noise, reader);
            ASSERT_TRUE(std::all_of(tick.begin(), tick.end(), [](float v) { return std::fabs(v) <= 0.99f; }));
        }
    }
}
