/*
 * Produces the bytes of a 16-bit stereo PCM WAV file: the header through a small write cursor, the
 * sample data by converting and interleaving two float channels. No state is kept between calls,
 * so a header can be built again once the final frame count is known.
 */
#include "engine/voice/recorder/vmWavFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kBitsPerSample = 16;
constexpr int kFormatChunkBytes = 16;
constexpr int kPcmFormat = 1;
// The RIFF size counts everything after its own field: "WAVE", the format chunk and the data chunk's header.
constexpr std::uint64_t kRiffOverhead = 36;

// Does no bounds check: the fields BuildWavHeader writes must add up to exactly kWavHeaderBytes.
class HeaderWriter
{
public:
    explicit HeaderWriter(unsigned char* pOut) : m_pOut(pOut) {}

    void Tag(const char (&tag)[5])
    {
        std::memcpy(m_pOut, tag, 4);
        m_pOut += 4;
    }
    void U16(std::uint32_t value) { Bytes(value, 2); }
    void U32(std::uint32_t value) { Bytes(value, 4); }

private:
    // Low byte first: 44100 (0xAC44) as two bytes becomes 44 AC.
    void Bytes(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            *m_pOut++ = static_cast<unsigned char>(value >> (8 * i));
    }
    unsigned char* m_pOut;
};
} // namespace

void BuildWavHeader(unsigned char (&header)[kWavHeaderBytes], std::uint32_t rateHz, std::uint64_t frames)
{
    // Capped before multiplying: 1073741814 frames give 4294967256 bytes, and adding 36 still fits
    // 32 bits.
    const std::uint64_t dataBytes = std::min(frames, kWavMaxFrames) * kWavBytesPerFrame;
    HeaderWriter out(header);
    out.Tag("RIFF");
    out.U32(static_cast<std::uint32_t>(dataBytes + kRiffOverhead));
    out.Tag("WAVE");
    out.Tag("fmt ");
    out.U32(kFormatChunkBytes);
    out.U16(kPcmFormat);
    out.U16(kWavChannels);
    out.U32(rateHz);
    out.U32(rateHz * kWavBytesPerFrame);
    out.U16(kWavBytesPerFrame);
    out.U16(kBitsPerSample);
    out.Tag("data");
    out.U32(static_cast<std::uint32_t>(dataBytes));
}

std::int16_t FloatToPcm16(float sample)
{
    // Must precede the clamp: std::max(-1.0f, NaN) returns -1, which would be stored as -32767.
    if (std::isnan(sample))
        return 0;
    const float clamped = std::min(1.0f, std::max(-1.0f, sample));
    // In double the product is exact, so the truncation toward zero sees the true value (a float product
    // could round 32766.998 up to 32767).
    return static_cast<std::int16_t>(static_cast<double>(clamped) * 32767.0);
}

void ConvertToPcm16(const float* left, const float* right, std::size_t frames, unsigned char* out)
{
    for (std::size_t i = 0; i < frames; ++i)
    {
        for (const float sample : {left[i], right[i]})
        {
            // Unsigned, so the shift brings in zeros: -2 becomes 0xFFFE, stored as FE FF.
            const auto bits = static_cast<std::uint16_t>(FloatToPcm16(sample));
            *out++ = static_cast<unsigned char>(bits & 0xFF);
            *out++ = static_cast<unsigned char>(bits >> 8);
        }
    }
}
