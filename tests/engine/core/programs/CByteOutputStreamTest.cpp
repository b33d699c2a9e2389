// The byte stream that programs, banks and view states are written through: what it holds after writes and
// seeks, and that a zip written through it is the one wxMemoryOutputStream gives, byte for byte.

#include "engine/core/programs/CByteOutputStream.h"

#include <wx/datetime.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

void Put(wxOutputStream& out, const std::string& text)
{
    out.Write(text.data(), text.size());
}

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Two entries, one deflated and one stored, with a fixed time so that two writes can be compared.
void WriteZip(wxOutputStream& out)
{
    const wxDateTime when(1, wxDateTime::Mar, 2024, 12, 30, 0);
    wxZipOutputStream zip(out, -1, wxConvISO8859_1);
    zip.PutNextEntry("00_Init.dat", when);
    for (int i = 0; i < 3000; ++i) // field by field, as programs are written
        zip.Write(&i, sizeof i);
    zip.SetLevel(0);
    zip.PutNextEntry("01_Pad.dat", when);
    Put(zip, "stored as it is");
    zip.SetComment("bank");
    ASSERT_TRUE(zip.Close());
}
} // namespace

TEST(CByteOutputStreamTest, SeeksWithinTheWrittenBytesAndWritesOverThem)
{
    CByteOutputStream out;
    Put(out, "abcdef");
    EXPECT_EQ(out.TellO(), 6);
    EXPECT_EQ(out.SeekO(1), 1);
    Put(out, "XY");
    EXPECT_EQ(out.TellO(), 3);
    EXPECT_EQ(out.GetLength(), 6);
    EXPECT_EQ(out.SeekO(-1, wxFromEnd), 5);
    Put(out, "ZZZ"); // past the old end: the stream grows
    EXPECT_EQ(out.Bytes(), BytesOf("aXYdeZZZ"));
    EXPECT_EQ(out.SeekO(-2, wxFromCurrent), 6);

    // Nowhere before the start or after the end; a refused seek leaves the position.
    EXPECT_EQ(out.SeekO(-1), wxInvalidOffset);
    EXPECT_EQ(out.SeekO(9), wxInvalidOffset);
    EXPECT_EQ(out.SeekO(1, wxFromEnd), wxInvalidOffset);
    EXPECT_EQ(out.TellO(), 6);
    EXPECT_TRUE(out.IsOk());

    EXPECT_EQ(out.TakeBytes(), BytesOf("aXYdeZZZ"));
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(out.TellO(), 0);
    Put(out, "new");
    EXPECT_EQ(out.Bytes(), BytesOf("new"));
}

TEST(CByteOutputStreamTest, AZipComesOutAsThroughAMemoryStream)
{
    wxMemoryOutputStream memory;
    WriteZip(memory);
    Bytes expected(static_cast<std::size_t>(memory.GetLength()));
    memory.CopyTo(expected.data(), expected.size());

    CByteOutputStream bytes;
    WriteZip(bytes);
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(bytes.Bytes(), expected);
}
