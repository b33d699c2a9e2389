/*
 * Puts a fixed 12-byte header in front of a program stream and checks it again on the way back.
 * Wrap copies the stream into a new buffer, while Unwrap copies nothing and returns a pointer into
 * the caller's blob, valid only as long as that blob.
 */
#include "engine/core/programs/CProgramBlob.h"

#include "engine/core/programs/vmByteOrder.h"

#include <limits>

bool CProgramBlob::Wrap(const void* stream, std::size_t length, std::vector<unsigned char>& out)
{
    out.clear();
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        (stream == nullptr && length > 0))
        return false;
    out.reserve(kHeaderSize + length);
    AppendInt32(out, kStartTag, false);
    AppendInt32(out, kVersion, false);
    AppendInt32(out, static_cast<std::int32_t>(length), false);
    const unsigned char* begin = static_cast<const unsigned char*>(stream);
    out.insert(out.end(), begin, begin + length);
    return true;
}

bool CProgramBlob::Unwrap(const void* blob, std::size_t size, const unsigned char*& stream,
                          std::size_t& length)
{
    stream = nullptr;
    length = 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(blob);
    if (bytes == nullptr || size < kHeaderSize)
        return false;
    const std::int32_t tag = Int32FromBytes(bytes, false);
    const std::int32_t version = Int32FromBytes(bytes + 4, false);
    const std::int32_t declared = Int32FromBytes(bytes + 8, false);
    // Newer versions pass. The size test above keeps the subtraction from wrapping: a 20-byte blob
    // has room for 8, so a declared 8 passes and 9 fails.
    if (tag != kStartTag || version < kVersion || declared < 0 ||
        static_cast<std::uint64_t>(declared) > size - kHeaderSize)
        return false;
    stream = bytes + kHeaderSize;
    length = static_cast<std::size_t>(declared);
    return true;
}
