// Files are replaced whole or not at all; nothing is left behind.

#include "engine/core/programs/CAtomicFileWriter.h"
#include "support/ByteFixtures.h"

#include <wx/dir.h>
#include <wx/filefn.h>

#include <gtest/gtest.h>

#include <unistd.h>

using Result = CAtomicFileWriter::Result;

TEST(CAtomicFileWriterTest, CreatesAndReplacesFiles)
{
    ScratchDir dir;
    const std::string path = dir.File("settings.vmd");
    ASSERT_EQ(CAtomicFileWriter::WriteFile(path, "first version", 13), Result::kOk);
    EXPECT_EQ(ReadFileBytes(path), ToBytes("first version"));
    ASSERT_EQ(CAtomicFileWriter::WriteFile(path, "v2", 2), Result::kOk);
    EXPECT_EQ(ReadFileBytes(path), ToBytes("v2"));
    ASSERT_EQ(CAtomicFileWriter::WriteFile(path, nullptr, 0), Result::kOk);
    EXPECT_TRUE(ReadFileBytes(path).empty());
    EXPECT_EQ(dir.List(), std::vector<std::string>{"settings.vmd"});
}

TEST(CAtomicFileWriterTest, PlacesThatCannotHoldTheFileAreRefused)
{
    ScratchDir dir;
    EXPECT_EQ(CAtomicFileWriter::WriteFile(dir.File("missing/x.fxp"), "x", 1), Result::kCannotOpen);
    EXPECT_EQ(CAtomicFileWriter::WriteFile(dir.Path(), "x", 1), Result::kCannotOpen);
    EXPECT_EQ(CAtomicFileWriter::WriteFile("", "x", 1), Result::kCannotOpen);
    EXPECT_TRUE(wxDirExists(dir.Path()));
    EXPECT_TRUE(dir.List().empty());
}

// A disk that fills up during the write: the old file stays as it was and no temporary file remains.
TEST(CAtomicFileWriterTest, AFailedWriteLeavesTheOldFile)
{
    ScratchDir dir;
    const std::string path = dir.File("bank.fxb");
    const Bytes old = ToBytes("the user's bank");
    WriteFileBytes(path, old);
    const Bytes large(4096, 'n');
    {
        FileSizeLimit limit(1000);
        EXPECT_EQ(CAtomicFileWriter::WriteFile(path, large.data(), large.size()), Result::kWriteFailed);
    }
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"bank.fxb"});
}

TEST(CAtomicFileWriterTest, ALinkStaysALinkAndItsTargetIsReplaced)
{
    ScratchDir dir;
    ASSERT_TRUE(wxMkdir(dir.File("presets")));
    const std::string target = dir.File("presets/Lead.fxp");
    WriteFileBytes(target, ToBytes("old"));
    ASSERT_EQ(symlink("presets/Lead.fxp", dir.File("link.fxp").c_str()), 0);
    ASSERT_EQ(CAtomicFileWriter::WriteFile(dir.File("link.fxp"), "new", 3), Result::kOk);
    EXPECT_EQ(ReadFileBytes(target), ToBytes("new"));
    wxFileName link(dir.File("link.fxp"));
    link.DontFollowLink();
    EXPECT_TRUE(link.Exists(wxFILE_EXISTS_SYMLINK));
    wxArrayString files;
    EXPECT_EQ(wxDir::GetAllFiles(dir.Path(), &files), 2u) << "no temporary file is left";
}

TEST(CAtomicFileWriterTest, TheReplacementKeepsThePermissions)
{
    ScratchDir dir;
    const std::string path = dir.File("shared.fxb");
    WriteFileBytes(path, ToBytes("old"));
    ASSERT_TRUE(wxFileName(path).SetPermissions(0640));
    ASSERT_EQ(CAtomicFileWriter::WriteFile(path, "new", 3), Result::kOk);
    wxStructStat status;
    ASSERT_EQ(wxStat(path, &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}
