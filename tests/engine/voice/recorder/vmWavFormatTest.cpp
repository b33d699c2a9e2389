// The header's fields as a reader sees them, at the edges of the 32-bit size fields, and the sample
// conversion at the edges of the range.

#include "engine/voice/recorder/vmWavFormat.h"

#include "RecorderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(vmWavFormat, HeaderFieldsUpToTheSizeLimit)
{
    struct Case
    {
        std::uint32_t rateHz;
        std::uint64_t frames;
        std::uint32_t dataBytes;
    };
    const Case cases[] = {
        {44100, 0, 0},
        {96000, 12345, 12345 * 4},
        // Past 2^31 bytes a signed 32-bit counter would have gone negative.
        {44100, 0x20000000ull, 0x80000000u},
        {192000, kWavMaxFrames, 0xFFFFFFD8u},
        // More frames than fit are counted as the most that do: the sizes never wrap to something small.
        {44100, kWavMaxFrames + 1, 0xFFFFFFD8u},
        {44100, 1ull << 40, 0xFFFFFFD8u},
    };
    for (const Case& c : cases)
    {
        unsigned char header[kWavHeaderBytes];
        BuildWavHeader(header, c.rateHz, c.frames);
        const Bytes bytes(header, header + sizeof header);
        const recordertest::WavFile wav = recordertest::ParseWav(bytes);
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(wav.dataBytes, c.dataBytes);
        EXPECT_EQ(static_cast<std::uint64_t>(wav.riffSize), static_cast<std::uint64_t>(c.dataBytes) + 36);
        EXPECT_EQ(wav.rateHz, c.rateHz);
        EXPECT_EQ(wav.byteRate, c.rateHz * 4);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.bits, 16);
    }
}

TEST(vmWavFormat, SamplesAreClampedScaledAndTruncated)
{
    struct Case
    {
        float sample;
        std::int16_t stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 0},
        {0.5f, 16383},
        {-0.5f, -16383},
        {1.0f, 32767},
        {-1.0f, -32767},
        {2.0f, 32767},
        {-7.5f, -32767},
        {inf, 32767},
        {-inf, -32767},
        {1e-6f, 0},
        {-3.0e-5f, 0},
        {3.1e-5f, 1},
        {std::nanf(""), 0},
        // The exact product is 32766.998...; a float product would round it up to 32767.
        {0.99999994f, 32766},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToPcm16(c.sample), c.stored) << c.sample;
}

TEST(vmWavFormat, FramesAreInterleavedLittleEndian)
{
    const float left[] = {0.5f, -1.0f};
    const float right[] = {-0.25f, 0.0f};
    unsigned char out[8];
    ConvertToPcm16(left, right, 2, out);
    // 16383 = 0x3FFF, -8191 = 0xE001, -32767 = 0x8001.
    const unsigned char expected[] = {0xFF, 0x3F, 0x01, 0xE0, 0x01, 0x80, 0x00, 0x00};
    EXPECT_EQ(Bytes(out, out + 8), Bytes(expected, expected + 8));
}
