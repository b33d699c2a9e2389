// Checked reading: every field whole or a sticky failure, and lengths from the data checked before use.

#include "engine/core/programs/CStreamReader.h"
#include "support/ByteFixtures.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// A stream that cannot tell its length (a pipe, a socket): lengths can only be checked as bytes arrive.
class UnsizedStream : public wxInputStream
{
public:
    // The bytes are owned by the stream, so a test may pass a temporary and keep reading from it.
    explicit UnsizedStream(Bytes bytes) : m_bytes(std::move(bytes)) {}
    wxFileOffset GetLength() const override { return wxInvalidOffset; }
    // Counts what OnSysRead has handed out, which lets a test see how far a reader drained the
    // source.
    std::size_t Delivered() const { return m_position; }

protected:
    std::size_t OnSysRead(void* buffer, std::size_t size) override
    {
        // Capped at what is left, so m_position never passes the end and the subtraction cannot
        // wrap around.
        const std::size_t n = std::min(size, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        // A partly filled buffer is still a normal read; the end is flagged only by a call that
        // delivers nothing.
        if (n == 0)
            m_lasterror = wxSTREAM_EOF;
        return n;
    }
    wxFileOffset OnSysTell() const override { return wxInvalidOffset; }

private:
    Bytes m_bytes;
    std::size_t m_position = 0;
};
} // namespace

TEST(CStreamReaderTest, ReadsIntegersInBothOrders)
{
    // The first four bytes, highest first, give 0x01020304. The last four, lowest first, give
    // 0xFFFFFFFE, which is -2 as a signed value.
    const Bytes bytes = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF};
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    CStreamReader reader(stream);
    std::int32_t big = 0, little = 0;
    ASSERT_TRUE(reader.ReadInt32BE(big));
    ASSERT_TRUE(reader.ReadInt32LE(little));
    EXPECT_EQ(big, 0x01020304);
    EXPECT_EQ(little, -2);
    EXPECT_EQ(reader.Remaining(), 0);
}

TEST(CStreamReaderTest, AShortReadFailsAndStaysFailed)
{
    // Enough for one integer and half of the next: the first read takes four bytes, the second
    // finds only two.
    const Bytes bytes = {1, 2, 3, 4, 5, 6};
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    CStreamReader reader(stream);
    std::int32_t value = 0;
    ASSERT_TRUE(reader.ReadInt32LE(value));
    EXPECT_FALSE(reader.ReadInt32LE(value));
    EXPECT_FALSE(reader.IsOk());
    unsigned char one = 0;
    EXPECT_FALSE(reader.ReadBytes(&one, 1)) << "a failure is sticky even where a byte is left";
}

TEST(CStreamReaderTest, BlockLengthsAreCheckedBeforeReading)
{
    const Bytes bytes(100, 7);
    // The edges of what 100 bytes can satisfy, then lengths that are negative or above the block
    // limit.
    const struct
    {
        std::int64_t length;
        bool ok;
    } cases[] = {{0, true},
                 {100, true},
                 {101, false},
                 {-1, false},
                 {CStreamReader::kMaxBlockSize + 1, false},
                 {INT64_MAX, false},
                 {INT64_MIN, false}};
    for (const auto& c : cases)
    {
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        CStreamReader reader(stream);
        // Starts with a stale byte, so the size check below shows that a refused or zero length
        // empties the buffer.
        Bytes out = {9};
        EXPECT_EQ(reader.ReadBlock(c.length, out), c.ok) << c.length;
        EXPECT_EQ(out.size(), c.ok ? static_cast<std::size_t>(c.length) : 0u) << c.length;
        if (!c.ok)
        {
            EXPECT_EQ(stream.TellI(), 0) << "nothing is consumed for a length that cannot be there";
        }
    }
}

TEST(CStreamReaderTest, LyingLengthOnAnUnsizedStreamFailsWithoutGarbage)
{
    UnsizedStream stream(Bytes(1000, 3));
    CStreamReader reader(stream);
    Bytes out;
    // Without a stream length the claim cannot be refused up front: the reader takes all 1000
    // bytes, runs dry and fails.
    EXPECT_FALSE(reader.ReadBlock(CStreamReader::kMaxBlockSize, out));
    EXPECT_TRUE(out.empty());
    // No capacity means the storage is given back too, which clearing the vector alone would not
    // do.
    EXPECT_EQ(out.capacity(), 0u);
    EXPECT_EQ(stream.Delivered(), 1000u);

    UnsizedStream exact(Bytes(70000, 4));
    CStreamReader whole(exact);
    ASSERT_TRUE(whole.ReadBlock(70000, out));
    EXPECT_EQ(out, Bytes(70000, 4));
}

TEST(CStreamReaderTest, SkipChecksItsCount)
{
    const Bytes bytes(10, 0);
    // One below and one above the valid range of 0 to 10. Each count gets its own reader, since a
    // failure is sticky.
    for (std::int64_t count : {-1LL, 11LL})
    {
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        CStreamReader reader(stream);
        EXPECT_FALSE(reader.Skip(count)) << count;
    }
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    CStreamReader reader(stream);
    EXPECT_TRUE(reader.Skip(10));
    EXPECT_EQ(reader.Remaining(), 0);
}
