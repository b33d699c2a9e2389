#pragma once
// 32-bit integers in a fixed byte order, independent of the machine's: program streams, blobs, data files
// and the chunk marker are little-endian, fxp and fxb headers big-endian.

#include <cstdint>
#include <vector>

inline std::int32_t Int32FromBytes(const unsigned char* b, bool bigEndian)
{
    const std::uint32_t u = bigEndian ? (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                            (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3])
                                      : (std::uint32_t(b[3]) << 24) | (std::uint32_t(b[2]) << 16) |
                                            (std::uint32_t(b[1]) << 8) | std::uint32_t(b[0]);
    return static_cast<std::int32_t>(u);
}

// Writes the four bytes of value to b.
inline void Int32ToBytes(unsigned char* b, std::int32_t value, bool bigEndian)
{
    const std::uint32_t u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
    {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        b[i] = static_cast<unsigned char>(u >> shift);
    }
}

inline void AppendInt32(std::vector<unsigned char>& out, std::int32_t value, bool bigEndian)
{
    const std::uint32_t u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
    {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<unsigned char>(u >> shift));
    }
}
