#pragma once
// Reads the fields of one record's payload in order, little-endian. The link's reader has checked the payload
// against its kind's layout before anyone reads it; past the end each read gives 0 and an empty text, so that
// a caller reading the wrong layout gets zeros, never bytes beyond the payload.
// Threads: one at a time, as the record it reads.

#include <cstdint>
#include <string>
#include <vector>

class CEditorLinkPayload
{
public:
    CEditorLinkPayload(const std::uint8_t* bytes, std::size_t size) : m_pBytes(bytes), m_size(size) {}
    explicit CEditorLinkPayload(const std::vector<std::uint8_t>& payload)
        : CEditorLinkPayload(payload.data(), payload.size())
    {
    }

    std::uint8_t U8();
    std::int16_t I16();
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint64_t U64();
    float F32();
    double F64();
    // A 't' field: u32 count, then the bytes.
    std::string Bytes();
    void SkipBytes();
    // What a 't' field would hold, without reading it: false when its count runs past the payload.
    bool PeekBytesCount(std::uint32_t& count) const;

    std::size_t GetRemaining() const { return m_size - m_position; }

private:
    bool Has(std::size_t count) const { return count <= m_size - m_position; }
    std::uint64_t Unsigned(int byteCount);

    const std::uint8_t* m_pBytes;
    std::size_t m_size;
    std::size_t m_position = 0;
};
