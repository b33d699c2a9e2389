// Files are replaced whole or not at all; nothing is left behind, and what a killed writer left is taken
// away at the next start.

#include "engine/core/programs/CAtomicFileWriter.h"
#include "platform/os/FileClaim.h"
#include "support/ByteFixtures.h"

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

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

namespace
{
// Dates a file back, as a file left by a run that ended a while ago is.
void AgeFile(const std::string& path, int seconds)
{
    const wxDateTime then = wxDateTime::Now() - wxTimeSpan::Seconds(seconds);
    ASSERT_TRUE(wxFileName(path).SetTimes(&then, &then, nullptr)) << path;
}
} // namespace

// A process killed while it wrote (the global settings at a host's exit) leaves its temporary file; the next
// start takes away such files of ours, and nothing else: not another name, not one a live writer holds, not
// one written a moment ago (a writer's file is unclaimed between its close and its rename).
TEST(CAtomicFileWriterTest, StaleTemporaryFilesOfOursAreRemovedAndNoOtherFile)
{
    ScratchDir dir;
    struct Case
    {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"VirmolGlobalSettings.vmd.4242_0.tmp", true, true},
        {"Virmol Solo.fxb.17_305.tmp", true, true},
        {"VirmolGlobalSettings.vmd.4243_1.tmp", false, false}, // just written
        {"VirmolGlobalSettings.vmd", true, false},
        {"notes.tmp", true, false},
        {"bank.fxb.12_ab.tmp", true, false},
        {"bank.fxb.12_.tmp", true, false},
        {"bank.fxb.4242_0.tmp.bak", true, false},
        {"Virmol_0_Log.txt", true, false},
    };
    for (const Case& c : cases)
    {
        WriteFileBytes(dir.File(c.name), ToBytes("left behind"));
        if (c.old)
            AgeFile(dir.File(c.name), 120);
    }
    // A writer at work in another process holds its file, however long it takes.
    const std::string live = dir.File("VirmolGlobalSettings.vmd.999_7.tmp");
    wxFile writing;
    ASSERT_TRUE(writing.Create(live, false));
    ASSERT_TRUE(ClaimOpenFile(writing.fd()));
    AgeFile(live, 120);

    EXPECT_EQ(CAtomicFileWriter::RemoveStaleTempFiles(dir.Path()), 2);
    for (const Case& c : cases)
        EXPECT_EQ(wxFileExists(dir.File(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(wxFileExists(live));
    // The writer done (or killed): its file is stale once it is old enough.
    writing.Close();
    EXPECT_EQ(CAtomicFileWriter::RemoveStaleTempFiles(dir.Path()), 1);
    EXPECT_FALSE(wxFileExists(live));
}
