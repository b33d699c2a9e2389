/*
 * Walks one position forward through bytes it does not own, which must outlive it. The numeric
 * reads all go through one bounds-checked byte assembler, and floating-point values reuse the
 * resulting bits.
 */
#include "engine/instance/link/CEditorLinkPayload.h"

#include <cstring>

std::uint64_t CEditorLinkPayload::Unsigned(int byteCount)
{
    if (!Has(static_cast<std::size_t>(byteCount)))
    {
        // Jumping to the end makes a failure last: with 3 bytes left, U32 gives 0 and a following
        // U8 also gives 0, not a leftover byte.
        m_position = m_size;
        return 0;
    }
    // The lowest byte comes first, so 34 12 becomes 0x1234 whatever the machine's byte order.
    std::uint64_t value = 0;
    for (int i = 0; i < byteCount; ++i)
        value |= static_cast<std::uint64_t>(m_pBytes[m_position + i]) << (8 * i);
    m_position += static_cast<std::size_t>(byteCount);
    return value;
}

std::uint8_t CEditorLinkPayload::U8()
{
    return static_cast<std::uint8_t>(Unsigned(1));
}

std::int16_t CEditorLinkPayload::I16()
{
    return static_cast<std::int16_t>(Unsigned(2));
}

std::uint32_t CEditorLinkPayload::U32()
{
    return static_cast<std::uint32_t>(Unsigned(4));
}

std::uint64_t CEditorLinkPayload::U64()
{
    return Unsigned(8);
}

float CEditorLinkPayload::F32()
{
    const std::uint32_t bits = U32();
    float value;
    // Copies the bit pattern, so 0x3F800000 becomes 1.0; a cast would convert the number instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double CEditorLinkPayload::F64()
{
    const std::uint64_t bits = U64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool CEditorLinkPayload::PeekBytesCount(std::uint32_t& count) const
{
    // Reading from a copy leaves this object's position alone.
    CEditorLinkPayload ahead = *this;
    if (!ahead.Has(4))
        return false;
    count = ahead.U32();
    return ahead.Has(count);
}

std::string CEditorLinkPayload::Bytes()
{
    std::uint32_t count = 0;
    if (!PeekBytesCount(count))
    {
        m_position = m_size;
        return std::string();
    }
    const std::size_t start = m_position + 4;
    m_position = start + count;
    return std::string(reinterpret_cast<const char*>(m_pBytes + start), count);
}

void CEditorLinkPayload::SkipBytes()
{
    std::uint32_t count = 0;
    // Ends where Bytes() would, without building the string.
    m_position = PeekBytesCount(count) ? m_position + 4 + count : m_size;
}
