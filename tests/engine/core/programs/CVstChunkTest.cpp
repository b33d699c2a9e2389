// The chunk marker in front of our archives.

#include "engine/core/programs/CVstChunk.h"
#include "support/ByteFixtures.h"

#include <gtest/gtest.h>

// Pins down the four marker bytes and both directions of their use. When building, the object
// keeps a header that SetChunkHeader stores or clears, and BuildChunk puts it in front of the
// archive. When reading, FindArchive needs no object: it checks the marker and points behind it
// into the caller's own buffer, so that buffer must outlive the result.
TEST(CVstChunkTest, MarkerIsMinusTwoLittleEndian)
{
    EXPECT_EQ(CVstChunk::MakeMarker(), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(CVstChunkTest, ChunksAreTheHeaderFollowedByTheArchive)
{
    CVstChunk chunk;
    const Bytes archive = {'P', 'K', 5, 6};
    EXPECT_EQ(chunk.BuildChunk(archive.data(), archive.size()), archive) << "no header until one is set";
    const Bytes marker = CVstChunk::MakeMarker();
    chunk.SetChunkHeader(marker.data(), 4);
    EXPECT_EQ(chunk.BuildChunk(archive.data(), archive.size()),
              (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 'P', 'K', 5, 6}));
    chunk.SetChunkHeader(marker.data(), 0);
    EXPECT_TRUE(chunk.GetChunkHeader().empty());
    // A valid header is set again before each clearing call; otherwise the empty result could be
    // left over from the call before.
    chunk.SetChunkHeader(marker.data(), 4);
    chunk.SetChunkHeader(nullptr, 4);
    EXPECT_TRUE(chunk.GetChunkHeader().empty());
    chunk.SetChunkHeader(marker.data(), -4);
    EXPECT_TRUE(chunk.GetChunkHeader().empty());
}

TEST(CVstChunkTest, OnlyChunksStartingWithTheMarkerAreOurs)
{
    const Bytes withArchive = {0xFE, 0xFF, 0xFF, 0xFF, 'P', 'K'};
    const struct
    {
        const char* what;
        const unsigned char* data;
        std::int64_t size;
        bool ours;
        std::size_t archiveSize;
    } cases[] = {
        {"null", nullptr, 100, false, 0},
        {"empty", withArchive.data(), 0, false, 0},
        {"three bytes", withArchive.data(), 3, false, 0},
        {"negative size", withArchive.data(), -6, false, 0},
        {"marker alone", withArchive.data(), 4, true, 0},
        {"marker and archive", withArchive.data(), 6, true, 2},
        {"archive without marker", withArchive.data() + 4, 2, false, 0},
    };
    for (const auto& c : cases)
    {
        const unsigned char* archive = nullptr;
        // A value no case expects, so a refusal must actively write 0 here.
        std::size_t archiveSize = 99;
        EXPECT_EQ(CVstChunk::FindArchive(c.data, c.size, archive, archiveSize), c.ours) << c.what;
        EXPECT_EQ(archiveSize, c.archiveSize) << c.what;
        EXPECT_EQ(archive, c.ours ? c.data + 4 : nullptr) << c.what;
    }
    // Near misses: the marker in reverse order, the marker with only its last byte changed, and
    // zeros.
    for (const Bytes& other :
         {Bytes{0xFF, 0xFF, 0xFF, 0xFE}, Bytes{0xFE, 0xFF, 0xFF, 0x7F}, Bytes{0, 0, 0, 0}})
    {
        const unsigned char* archive = nullptr;
        std::size_t archiveSize = 0;
        EXPECT_FALSE(CVstChunk::FindArchive(other.data(), 4, archive, archiveSize));
    }
}
