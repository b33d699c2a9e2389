/*
 * Reads from a wxWidgets stream with every request checked against what is left. ReadBytes is the
 * one place that takes bytes out; Skip and ReadBlock test the full length first and then call it
 * in pieces. Fail clears m_ok and nothing sets it again, so a reader is finished after its first
 * failure.
 */
#include "engine/core/programs/CStreamReader.h"

#include "engine/core/programs/vmByteOrder.h"

#include <algorithm>

namespace
{
// Blocks of streams of unknown length are read in pieces of this size.
constexpr std::size_t kPieceSize = 64 * 1024;
} // namespace

CStreamReader::CStreamReader(wxInputStream& stream) : m_stream(stream) {}

bool CStreamReader::Fail()
{
    m_ok = false;
    return false;
}

std::int64_t CStreamReader::Remaining() const
{
    const wxFileOffset length = m_stream.GetLength();
    const wxFileOffset position = m_stream.TellI();
    if (length == wxInvalidOffset || position == wxInvalidOffset || position > length)
        return -1;
    return static_cast<std::int64_t>(length - position);
}

bool CStreamReader::MayHold(std::int64_t count) const
{
    const std::int64_t remaining = Remaining();
    // An unknown remainder lets the count pass; ReadAll then discovers a stream that ends early.
    return remaining < 0 || count <= remaining;
}

bool CStreamReader::ReadBytes(void* dst, std::size_t count)
{
    if (!m_ok)
        return false;
    // Returns before dst is used, so an empty vector's data pointer is acceptable.
    if (count == 0)
        return true;
    if (!MayHold(static_cast<std::int64_t>(count)) || !m_stream.ReadAll(dst, count))
        return Fail();
    return true;
}

bool CStreamReader::ReadInt32(std::int32_t& value, bool bigEndian)
{
    unsigned char bytes[4];
    if (!ReadBytes(bytes, sizeof bytes))
        return false;
    value = Int32FromBytes(bytes, bigEndian);
    return true;
}

bool CStreamReader::Skip(std::int64_t count)
{
    if (!m_ok || count < 0 || !MayHold(count))
        return Fail();
    // Reads and discards instead of seeking, so streams that cannot seek work too: 10000 bytes go
    // as 4096, 4096 and 1808.
    unsigned char piece[4096];
    while (count > 0)
    {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof piece));
        if (!ReadBytes(piece, n))
            return false;
        count -= static_cast<std::int64_t>(n);
    }
    return true;
}

bool CStreamReader::ReadBlock(std::int64_t length, std::vector<unsigned char>& out)
{
    out.clear();
    if (!m_ok || length < 0 || length > kMaxBlockSize || !MayHold(length))
        return Fail();
    const std::size_t total = static_cast<std::size_t>(length);
    while (out.size() < total)
    {
        const std::size_t done = out.size();
        // A block of 150000 bytes grows by 65536, 65536 and 18928, each piece filled before the
        // next is reserved.
        const std::size_t n = std::min(kPieceSize, total - done);
        out.resize(done + n);
        if (!ReadBytes(out.data() + done, n))
        {
            out.clear();
            out.shrink_to_fit();
            return false;
        }
    }
    return true;
}
