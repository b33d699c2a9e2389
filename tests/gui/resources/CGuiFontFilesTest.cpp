/*
 * Checks how a font file on disk is brought in line with the bytes the program holds: written when
 * missing, left alone when equal, rewritten when different, and reported as failed when it cannot
 * be written. Each step compares the returned state, and mostly also the file's bytes or inode,
 * with what is expected.
 */
#include "gui/resources/CGuiFontMgr.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using State = CGuiFontMgr::FileState;

std::string ScratchDirectory(const char* leaf)
{
    // XDG_DATA_HOME has to be set before the tests run, because a std::string cannot be built from
    // the null that getenv answers otherwise.
    const std::string dir = std::string(std::getenv("XDG_DATA_HOME")) + "/" + leaf;
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return dir;
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads raw bytes, zeros and whitespace included. A file that does not open gives an empty
    // vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Overwrite(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes have left its buffer
    // before the next call reads the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An unchanged number shows that the file was not replaced by a new one; writing into the same
// file would keep it. Answers 0 when stat fails.
ino_t Inode(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}
} // namespace

TEST(CGuiFontMgrFiles, WrittenOnceThenReusedUntilItsBytesDiffer)
{
    const std::string path = ScratchDirectory("font-files") + "/Virmol Small.FON";
    const std::vector<std::uint8_t> font = {0, 1, 0, 0, 7, 7, 7, 7, 9, 9};

    // Expects kWritten, so no file of this name may be left in the scratch directory from an
    // earlier run.
    ASSERT_EQ(CGuiFontMgr::EnsureFileHolds(path, font.data(), font.size()), State::kWritten);
    EXPECT_EQ(ReadAll(path), font);
    const ino_t written = Inode(path);
    EXPECT_EQ(CGuiFontMgr::EnsureFileHolds(path, font.data(), font.size()), State::kReused);
    EXPECT_EQ(Inode(path), written) << "a matching file is left alone";

    // A damaged file of the same size, one cut short, one with bytes appended, an older build's font.
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {0, 1, 0, 0, 7, 7, 0, 7, 9, 9}, {0, 1, 0, 0, 7}, {0, 1, 0, 0, 7, 7, 7, 7, 9, 9, 1}, {}};
    for (const std::vector<std::uint8_t>& stale : damaged)
    {
        Overwrite(path, stale);
        EXPECT_EQ(CGuiFontMgr::EnsureFileHolds(path, font.data(), font.size()), State::kRewritten)
            << stale.size() << " bytes";
        EXPECT_EQ(ReadAll(path), font);
    }
}

// Files are compared a block at a time: a change in any block, at either edge of one, is found.
TEST(CGuiFontMgrFiles, AByteChangedAnywhereInAFileOfSeveralBlocksIsFound)
{
    const std::string path = ScratchDirectory("font-files") + "/Virmol Large.FON";
    std::vector<std::uint8_t> font(200000);
    // i * 7 alone repeats every 256 bytes; adding i / 251 keeps one 65536-byte stretch from being
    // a copy of the next.
    for (std::size_t i = 0; i < font.size(); ++i)
        font[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    ASSERT_NE(CGuiFontMgr::EnsureFileHolds(path, font.data(), font.size()), State::kFailed);
    EXPECT_EQ(CGuiFontMgr::EnsureFileHolds(path, font.data(), font.size()), State::kReused);

    // 65535 and 65536 lie on either side of a block edge, 131072 starts the third block, and the
    // last byte lies in a short final one: 200000 is 3 x 65536 + 3392.
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{131072}, font.size() - 1})
    {
        std::vector<std::uint8_t> damaged = font;
        // Flipping a bit changes the byte whatever its value, where a fixed value might happen to
        // match.
        damaged[at] ^= 0x01;
        Overwrite(path, damaged);
        EXPECT_EQ(CGuiFontMgr::EnsureFileHolds(path, font.data(), font.size()), State::kRewritten)
            << "byte " << at;
        EXPECT_EQ(ReadAll(path), font);
    }
}

TEST(CGuiFontMgrFiles, AnUnwritableDirectoryIsReportedNotCrashed)
{
    const std::vector<std::uint8_t> font = {1, 2, 3};
    EXPECT_EQ(
        CGuiFontMgr::EnsureFileHolds("/nonexistent-virmol-dir/x/Virmol Large.FON", font.data(), font.size()),
        State::kFailed);
}
