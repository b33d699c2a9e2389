// The blob envelope of a program stream.

#include "engine/core/programs/CProgramBlob.h"
#include "support/ByteFixtures.h"

#include <gtest/gtest.h>

TEST(CProgramBlobTest, GoldenBytes)
{
    const Bytes stream = {0x02, 0x00, 0x01, 0x00, 0x90, 0x01, 0x00, 0x00};
    Bytes blob;
    ASSERT_TRUE(CProgramBlob::Wrap(stream.data(), stream.size(), blob));
    // The envelope is 12 bytes: start tag, version 400 and the length 8, each a little-endian
    // 32-bit value. The stream follows unchanged, and here it happens to begin with the same tag
    // and version.
    EXPECT_EQ(blob, (Bytes{0x02, 0x00, 0x01, 0x00, 0x90, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, //
                           0x02, 0x00, 0x01, 0x00, 0x90, 0x01, 0x00, 0x00}));
    const unsigned char* inner = nullptr;
    std::size_t length = 0;
    ASSERT_TRUE(CProgramBlob::Unwrap(blob.data(), blob.size(), inner, length));
    EXPECT_EQ(Bytes(inner, inner + length), stream);
}

TEST(CProgramBlobTest, EnvelopeIsCheckedAgainstWhatIsThere)
{
    Bytes good;
    ASSERT_TRUE(CProgramBlob::Wrap("abcd", 4, good));
    // Overwrites one 32-bit field in a copy of the good blob: the tag is at 0, the version at 4,
    // the length at 8.
    const auto with = [&](std::size_t at, std::uint32_t value)
    {
        Bytes b = good;
        PutLE32(b, at, value);
        return b;
    };
    Bytes trailing = good;
    trailing.push_back('!');
    // The good blob has 12 + 4 bytes, so a length of 5 is already one too many, and a cut at 11
    // leaves the header incomplete.
    const struct
    {
        const char* what;
        Bytes blob;
        bool ok;
        std::size_t length;
    } cases[] = {
        {"as written", good, true, 4},
        {"trailing bytes ignored", trailing, true, 4},
        {"newer version", with(4, 401), true, 4},
        {"older version", with(4, 300), false, 0},
        {"other start tag", with(0, 0x00010003), false, 0},
        {"length zero", with(8, 0), true, 0},
        {"length beyond the bytes", with(8, 5), false, 0},
        {"length negative", with(8, 0xFFFFFFFF), false, 0},
        {"length huge", with(8, 0x7FFFFFFF), false, 0},
        {"header cut", Bytes(good.begin(), good.begin() + 11), false, 0},
        {"stream cut", Bytes(good.begin(), good.end() - 1), false, 0},
    };
    for (const auto& c : cases)
    {
        const unsigned char* inner = nullptr;
        // Starts at 99 to show that a refused blob sets the length to 0 instead of leaving it
        // alone.
        std::size_t length = 99;
        EXPECT_EQ(CProgramBlob::Unwrap(c.blob.data(), c.blob.size(), inner, length), c.ok) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
    const unsigned char* inner = nullptr;
    std::size_t length = 0;
    // A null pointer is refused even when the size given with it would hold a header.
    EXPECT_FALSE(CProgramBlob::Unwrap(nullptr, 20, inner, length));
}
