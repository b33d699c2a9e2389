// Data files: header, length and payload, and the error text for each way a file can be wrong.

#include "engine/core/programs/CDataFile.h"
#include "platform/os/UserDataDirectory.h"
#include "support/ByteFixtures.h"

#include <gtest/gtest.h>

namespace
{
// Puts the file together by hand instead of through WriteDataFile, so that the length field can
// disagree with the payload. The length is four bytes, low byte first.
Bytes DataFileBytes(const std::string& extension, std::uint32_t length, const std::string& payload)
{
    Bytes file = ToBytes("Orvel Kade;Virmol;" + extension);
    AppendLE(file, length, 4);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}
} // namespace

TEST(CDataFileTest, GoldenBytes)
{
    ScratchDir dir;
    const std::string path = dir.File("env.vmd");
    CDataFile data;
    ASSERT_TRUE(data.WriteDataFile("blob", 4, path, "vmd"));
    // 21 header bytes, the length 4 as a little-endian 32-bit value, then the payload: 29 bytes in
    // all.
    EXPECT_EQ(ReadFileBytes(path),
              (Bytes{'O', 'r', 'v', 'e', 'l', ' ', 'K', 'a', 'd', 'e', ';', 'V', 'i', 'r', 'm',
                     'o', 'l', ';', 'v', 'm', 'd', 4,   0,   0,   0,   'b', 'l', 'o', 'b'}));
    Bytes payload;
    ASSERT_TRUE(data.ReadDataFile(payload, path, "vmd"));
    EXPECT_EQ(payload, ToBytes("blob"));
    EXPECT_EQ(data.GetLastError(), "");
}

TEST(CDataFileTest, EachWayAFileCanBeWrongHasItsMessage)
{
    ScratchDir dir;
    const std::string path = dir.File("wave.vmd");
    const std::string invalidFormat = "File '" + path + "': invalid format";
    const Bytes valid = DataFileBytes("vmd", 5, "12345");
    // The header takes 21 bytes, so the copy cut at 23 holds only two of the four length bytes.
    // The length is read as signed: 0xFFFFFFFF is reported as -1. A length may be smaller than
    // what follows it, but not larger: 100 with 50 bytes present is refused.
    const struct
    {
        const char* what;
        Bytes file;
        std::string error; // empty: read succeeds with payload "12345"
    } cases[] = {
        {"as written", valid, ""},
        {"trailing bytes ignored", DataFileBytes("vmd", 5, "12345 and more"), ""},
        {"wave file read as module data", DataFileBytes("vmw", 5, "12345"), invalidFormat},
        {"other vendor",
         [&]
         {
             Bytes b = valid;
             // Changes one letter of the first header field and keeps the header's size, so only a
             // comparison of the contents can refuse the file.
             b[9] = 'f';
             return b;
         }(),
         invalidFormat},
        {"shorter than the header", ToBytes("Orvel"), invalidFormat},
        {"empty", {}, invalidFormat},
        {"header only", ToBytes("Orvel Kade;Virmol;vmd"), "Error reading file length"},
        {"length cut", Bytes(valid.begin(), valid.begin() + 23), "Error reading file length"},
        {"length beyond the payload", DataFileBytes("vmd", 100, std::string(50, 'p')),
         "Invalid file length (100)"},
        {"length negative", DataFileBytes("vmd", 0xFFFFFFFF, "12345"), "Invalid file length (-1)"},
        {"length huge", DataFileBytes("vmd", 0x7FFFFFFF, "12345"), "Invalid file length (2147483647)"},
    };
    for (const auto& c : cases)
    {
        WriteFileBytes(path, c.file);
        CDataFile data;
        // The '?' shows that a failed read empties the caller's buffer instead of leaving old
        // bytes in it.
        Bytes payload = {'?'};
        EXPECT_EQ(data.ReadDataFile(payload, path, "vmd"), c.error.empty()) << c.what;
        EXPECT_EQ(data.GetLastError(), c.error) << c.what;
        EXPECT_EQ(payload, c.error.empty() ? ToBytes("12345") : Bytes()) << c.what;
    }
    // Cuts the valid 30-byte file at each size from 0 to 29. From 25 on the length field is
    // complete, and the read must fail because payload bytes are lacking.
    for (std::size_t size = 0; size < valid.size(); ++size)
    {
        WriteFileBytes(path, Bytes(valid.begin(), valid.begin() + size));
        CDataFile data;
        Bytes payload;
        EXPECT_FALSE(data.ReadDataFile(payload, path, "vmd")) << size;
        EXPECT_TRUE(payload.empty());
    }
}

TEST(CDataFileTest, MissingFilesAndFailedWrites)
{
    ScratchDir dir;
    CDataFile data;
    Bytes payload;
    const std::string missing = dir.File("VirmolGlobalSettings.vmd");
    EXPECT_FALSE(data.ReadDataFile(payload, missing, "vmd"));
    EXPECT_EQ(data.GetLastError(), "File '" + missing + "' does not exist");

    const std::string nowhere = dir.File("gone/x.vmd");
    EXPECT_FALSE(data.WriteDataFile("x", 1, nowhere, "vmd"));
    EXPECT_EQ(data.GetLastError(), "File '" + nowhere + "' cannot be opened");

    const std::string path = dir.File("kept.vmw");
    ASSERT_TRUE(data.WriteDataFile("old wave", 8, path, "vmw"));
    const Bytes before = ReadFileBytes(path);
    const Bytes large(5000, 'w');
    {
        // 1000 bytes is less than the 5000 to be written, so the write fails part way. The block
        // ends the limit's lifetime before the results are checked.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(data.WriteDataFile(large.data(), large.size(), path, "vmw"));
    }
    EXPECT_EQ(data.GetLastError(), "File '" + path + "': write operation failed");
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"kept.vmw"});
}

TEST(CDataFileTest, GlobalSettingsLiveInTheUserDataDirectory)
{
    EXPECT_EQ(CDataFile::MakeGlobalSettingsPath("Virmol"),
              GetUserDataDirectory() + "/VirmolGlobalSettings.vmd");
}
