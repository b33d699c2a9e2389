/*
 * Encodes two float channels as one interleaved stereo image in memory, then writes that image to
 * disk in one pass. WriteWav checks length, rate and size before the path is opened, so a refused
 * request leaves a file already at that path untouched. The header is appended in file order
 * through ByteWriter, the samples follow, and WriteFile then reports any I/O failure with the
 * errno text.
 */
#include "tools/vsthost/WavWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace vsthost
{

namespace
{

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kChannels = 2;

class ByteWriter
{
public:
    void Tag(const char* fourChars) { m_bytes.insert(m_bytes.end(), fourChars, fourChars + 4); }
    void U16(std::uint16_t value) { Little(value, 2); }
    void U32(std::uint32_t value) { Little(value, 4); }
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }
    void Reserve(std::size_t bytes) { m_bytes.reserve(bytes); }

private:
    // WAV is little-endian whatever the machine is.
    void Little(std::uint32_t value, int bytes)
    {
        // Low byte first: 44100 is 0xAC44, so U32 appends 44 AC 00 00.
        for (int i = 0; i < bytes; ++i)
            m_bytes.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xffu));
    }

    std::vector<unsigned char> m_bytes;
};

std::int16_t ToPcm16(float sample)
{
    // fmin and fmax return the other argument when one is NaN, so without this test a NaN would
    // come out as full scale.
    if (std::isnan(sample))
        return 0;
    const float clipped = std::fmax(-1.0f, std::fmin(1.0f, sample));
    // Scaling by 32767 keeps the range symmetric: -1 gives -32767, and -32768 is not produced.
    // lround rounds halves away from zero, so 0.5 becomes 16383.5 and then 16384.
    return static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
}

std::uint32_t FloatBits(float sample)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &sample, sizeof bits);
    return bits;
}

void WriteSample(ByteWriter& out, float sample, WavSampleFormat format)
{
    if (format == WavSampleFormat::Pcm16)
        out.U16(static_cast<std::uint16_t>(ToPcm16(sample)));
    else
        out.U32(FloatBits(sample));
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error)
{
    // The deleter closes the file on the early returns. The last step releases the pointer first,
    // so fclose runs once and its result can be checked.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
    {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // fclose flushes the buffered tail; a full disk shows only here.
    if (std::fclose(file.release()) != 0)
    {
        error = "cannot finish " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool WriteWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
              int sampleRate, WavSampleFormat format, std::string& error)
{
    if (left.size() != right.size())
    {
        error = "left and right channels differ in length";
        return false;
    }
    const bool isFloat = format == WavSampleFormat::Float32;
    const std::uint16_t bytesPerSample = isFloat ? 4 : 2;
    const std::uint16_t blockAlign = kChannels * bytesPerSample;
    // The header stores the rate and the byte rate as 32-bit numbers.
    if (sampleRate <= 0 || static_cast<std::uint64_t>(sampleRate) * blockAlign > UINT32_MAX)
    {
        error = "sample rate " + std::to_string(sampleRate) + " cannot be written";
        return false;
    }
    // Non-PCM formats carry the extension size in fmt and a fact chunk with the frame count.
    const std::uint32_t fmtSize = isFloat ? 18 : 16;
    const std::uint32_t factChunkBytes = isFloat ? 12 : 0;
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(left.size()) * blockAlign;
    // Counts what follows the RIFF tag and its size field, hence the 8 added for the reserve. 100
    // PCM frames give 4 + 24 + 0 + 8 + 400 = 436, a 444-byte file. Keeping this within 32 bits
    // also bounds dataBytes and the frame count, so the casts below lose nothing.
    const std::uint64_t riffSize = 4 + (8 + fmtSize) + factChunkBytes + 8 + dataBytes;
    if (riffSize > UINT32_MAX)
    {
        error = "too many frames for a WAV file";
        return false;
    }

    ByteWriter out;
    out.Reserve(static_cast<std::size_t>(riffSize + 8));
    out.Tag("RIFF");
    out.U32(static_cast<std::uint32_t>(riffSize));
    out.Tag("WAVE");
    out.Tag("fmt ");
    out.U32(fmtSize);
    out.U16(isFloat ? kFormatFloat : kFormatPcm);
    out.U16(kChannels);
    out.U32(static_cast<std::uint32_t>(sampleRate));
    // Cannot wrap, because the rate check above did the same product in 64 bits.
    out.U32(static_cast<std::uint32_t>(sampleRate) * blockAlign);
    out.U16(blockAlign);
    out.U16(static_cast<std::uint16_t>(bytesPerSample * 8));
    if (isFloat)
    {
        out.U16(0); // no extension bytes
        out.Tag("fact");
        out.U32(4);
        out.U32(static_cast<std::uint32_t>(left.size()));
    }
    out.Tag("data");
    out.U32(static_cast<std::uint32_t>(dataBytes));
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        WriteSample(out, left[i], format);
        WriteSample(out, right[i], format);
    }
    return WriteFile(path, out.Bytes(), error);
}

} // namespace vsthost
