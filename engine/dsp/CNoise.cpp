/*
 * Fills a shared buffer with zero-mean random values and serves them to readers that start at
 * different ticks and move by different strides. Build stamps the buffer with a generation; Fetch
 * and Next compare it with the reader's own and restart the reader when they differ. Fetch moves
 * by whole ticks, Next by single values.
 */
#include "engine/dsp/CNoise.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/services/vmRandomGenerator.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// Odd strides, so that every reader visits all 2048 ticks before it repeats.
constexpr int kStrideTable[CNoise::kStrides] = {1,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37, 41,
                                                43, 47, 53, 57, 59, 61, 67, 71, 73, 79, 83, 89};
constexpr int kMinTicks = 1024;
constexpr float kHighestSupportedRate = 192000.0f;
} // namespace

int CNoise::BufferLength(int samplesPerTick, float rateHz, int capacity)
{
    const int tick = std::max(samplesPerTick, 1);
    const int maxTicks = std::max(capacity / tick, 1);
    const double twoSeconds = 2.0 * rateHz;
    int ticks = std::min(kMinTicks, maxTicks);
    // At 44100 Hz with 64-sample ticks, 1024 ticks give 65536 values, short of 88200, so the count
    // doubles to 2048. Testing against half of maxTicks ensures that the doubled count still fits
    // the capacity.
    while (static_cast<double>(tick) * ticks < twoSeconds && ticks <= maxTicks / 2)
        ticks *= 2;
    return tick * ticks;
}

CNoise::CNoise(CSampleRateInfo& rateInfo, vmRandomGenerator& random)
    : vmSampleRateFollower(rateInfo), m_random(random)
{
    const int highestTick = CSampleRateInfo::QuadsPerTickForRate(kHighestSupportedRate) * 4;
    // The unlimited capacity lets the two-second rule alone set the size; later builds are limited
    // to this result.
    m_capacity = BufferLength(highestTick, kHighestSupportedRate, std::numeric_limits<int>::max());
    m_pBuffer = AllocateAlignedFloats(static_cast<std::size_t>(m_capacity));
    Build(rateInfo);
}

void CNoise::OnSampleRateChanged(const CSampleRateInfo& rateInfo)
{
    Build(rateInfo);
}

void CNoise::Build(const CSampleRateInfo& rateInfo)
{
    // The rate in whole hertz identifies the build, so refilling at an unchanged rate leaves
    // readers at their positions.
    m_generation = static_cast<int>(rateInfo.GetSampleRate());
    m_tickLength = std::max(rateInfo.GetSamplesPerTick(), 1);
    m_length = BufferLength(m_tickLength, rateInfo.GetSampleRate(), m_capacity);
    float* values = m_pBuffer.get();
    // Summed in single precision, as the buffer always was; the mean is left below 1e-4 either way.
    float sum = 0.0f;
    for (int i = 0; i < m_length; ++i)
    {
        values[i] = static_cast<float>(m_random.Next()) * kRandScale;
        sum += values[i];
    }
    const float mean = sum / static_cast<float>(m_length);
    // The mean is known only after the whole buffer is filled, hence a second pass.
    for (int i = 0; i < m_length; ++i)
        values[i] -= mean;
}

CNoiseReader CNoise::GetReader(int voiceIndex)
{
    // Advanced before use: the first reader gets index 1 (stride 3), and the 25th wraps to index 0
    // (stride 1).
    m_strideCounter = (m_strideCounter + 1) % kStrides;
    CNoiseReader reader;
    // The mask keeps the start position from going negative: -1 becomes 255, and 256 becomes 0.
    reader.voice = voiceIndex & 0xFF;
    reader.strideIndex = m_strideCounter;
    RefreshReader(reader);
    return reader;
}

void CNoise::RefreshReader(CNoiseReader& reader) const
{
    // With 64-value ticks, voice 3 starts at 192, and a stride of 5 makes each jump 320 values.
    reader.position = (reader.voice * m_tickLength) % m_length;
    reader.stride = kStrideTable[reader.strideIndex];
    reader.step = reader.stride * m_tickLength;
    reader.generation = m_generation;
}

void CNoise::Fetch(CNoiseReader& reader, float* dst, int frames) const
{
    if (reader.generation != m_generation || reader.position < 0 || reader.position >= m_length)
        RefreshReader(reader);
    // A tick never runs past the end (positions and length are whole ticks); other sizes wrap around.
    int position = reader.position;
    while (frames > 0)
    {
        // With 64 values left before the end, a request for 100 copies 64 and then 36 from the
        // start.
        const int chunk = std::min(frames, m_length - position);
        std::memcpy(dst, m_pBuffer.get() + position, static_cast<std::size_t>(chunk) * sizeof(float));
        dst += chunk;
        frames -= chunk;
        position = 0;
    }
    // The jump counts from the original position and ignores frames, so a short fetch still moves
    // a full step.
    reader.position = (reader.position + reader.step) % m_length;
}

float CNoise::Next(CNoiseReader& reader) const
{
    if (reader.generation != m_generation || reader.position < 0 || reader.position >= m_length)
        RefreshReader(reader);
    // Unlike Fetch, this moves before reading, so the value at the start position is not the first
    // one returned.
    reader.position = (reader.position + reader.stride) % m_length;
    return m_pBuffer.get()[reader.position];
}
