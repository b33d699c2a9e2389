/*
 * Turns typed values into the tagged little-endian fields of a program stream and back. Except for
 * the raw payload in TagBytes, all the writer's output passes through Int, so the byte order is
 * settled in one place. The reader builds on the checked primitives of CStreamReader and must
 * consume a field completely, because the next tag is expected right behind it.
 */
#include "engine/core/programs/CProgramStream.h"

#include "engine/core/programs/vmByteOrder.h"

#include <algorithm>
#include <cstring>
#include <limits>

void CProgramStreamWriter::Int(std::int32_t value)
{
    // A stream holds thousands of these: no allocation per value.
    unsigned char bytes[4];
    Int32ToBytes(bytes, value, false);
    m_stream.Write(bytes, sizeof bytes);
}

void CProgramStreamWriter::TagInt(std::int32_t tag, std::int32_t value)
{
    Int(tag);
    Int(value);
}

// The float travels as its bit pattern, so 1.0f is sent as the int32 0x3F800000 and comes back
// unrounded.
void CProgramStreamWriter::TagFloat(std::int32_t tag, float value)
{
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    TagInt(tag, bits);
}

void CProgramStreamWriter::TagBytes(std::int32_t tag, const void* bytes, std::size_t length)
{
    // The prefix is a signed int32; clipping first keeps it from turning negative and makes it
    // agree with the bytes that follow.
    const std::size_t limited =
        std::min<std::size_t>(length, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    TagInt(tag, static_cast<std::int32_t>(limited));
    if (limited > 0)
        m_stream.Write(bytes, limited);
}

bool CProgramStreamReader::Float(float& value)
{
    std::int32_t bits = 0;
    if (!Int(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// A wrong tag returns false with the tag already consumed and the reader still ok, so IsOk alone
// does not reveal the mismatch.
bool CProgramStreamReader::ExpectTagInt(std::int32_t tag, std::int32_t& value)
{
    std::int32_t read = 0;
    return Int(read) && read == tag && Int(value);
}

bool CProgramStreamReader::TextField(std::size_t keep, std::string& text)
{
    std::int32_t length = 0;
    if (!Int(length) || length < 0)
        return false;
    // With length 40 and keep 32, 32 bytes are read and 8 skipped, leaving the stream at the next
    // field.
    const std::size_t kept = std::min(static_cast<std::size_t>(length), keep);
    std::vector<char> bytes(kept);
    if (!ReadBytes(bytes.data(), kept) ||
        !Skip(static_cast<std::int64_t>(length) - static_cast<std::int64_t>(kept)))
        return false;
    text = kept > 0 ? std::string(bytes.data(), strnlen(bytes.data(), kept)) : std::string();
    return true;
}

bool CProgramStreamReader::SkipPayload(std::int32_t tag)
{
    // Unsigned, so the shift brings in zeros: 0x0003000C gives kind 3.
    switch (static_cast<std::uint32_t>(tag) >> 16)
    {
    case SERID_KIND_INT:
    case SERID_KIND_FLOAT:
        return Skip(4);
    case SERID_KIND_BYTES:
    {
        std::int32_t length = 0;
        return Int(length) && Skip(length);
    }
    default:
        return true;
    }
}
