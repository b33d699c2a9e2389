#pragma once
// The blob form of a program stream, as data files and the clipboard carry it: int32 0x00010002, int32 400,
// int32 length of the stream, then the stream (all little-endian). The envelope repeats the stream's own
// first tag so that a reader can refuse foreign data before it looks at the stream.
//
// Any thread; pure functions on bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

class CProgramBlob
{
public:
    static constexpr std::int32_t kStartTag = 0x00010002;
    static constexpr std::int32_t kVersion = 400;
    static constexpr std::size_t kHeaderSize = 12;

    // False (and out empty) when the stream is too long for the 32-bit length field.
    static bool Wrap(const void* stream, std::size_t length, std::vector<unsigned char>& out);
    // Points at the stream inside a blob. False when the blob is null or shorter than its header, does not
    // start with the start tag, carries a version below 400, or declares a length that is negative or
    // larger than the bytes really there. Bytes after the declared stream are ignored.
    static bool Unwrap(const void* blob, std::size_t size, const unsigned char*& stream, std::size_t& length);
};
