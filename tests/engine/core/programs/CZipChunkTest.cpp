// The zip archives of programs: entry names and their bytes, finding an archive behind other data, and
// refusing archives and entries that lie about themselves.

#include "engine/core/programs/CZipChunk.h"
#include "engine/core/programs/CProgramFileIO.h"
#include "engine/core/programs/CVstChunk.h"
#include "support/ByteFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Sends programs through CZipChunk and back: WriteArchive packs entries into bytes, and ReadIndex
// opens those bytes with a fresh object and fetches one entry by its index. Writing goes through
// OpenForWrite or OpenForUpdate, then AddEntry or CopyEntry, then Finish, which hands out the
// archive; reading goes through OpenForRead, then ReadEntry or ListEntries. Archives with damaged
// or foreign records start from StoredZip, whose StoredZipLayout tells where the records lie so
// that single fields can be overwritten.
struct Entry
{
    int index;
    std::string name;
    std::string content;
};

// Entries are added in the order given, and repeated indices are passed on as they are; the tests
// on order and on duplicates depend on that. A failing step is reported but does not stop the
// helper, so the caller still gets whatever Finish left.
Bytes WriteArchive(const std::vector<Entry>& entries)
{
    CZipChunk zip;
    EXPECT_TRUE(zip.OpenForWrite());
    for (const Entry& e : entries)
        EXPECT_TRUE(
            zip.AddEntry(CZipChunk::MakeEntryName(e.index, e.name), e.content.data(), e.content.size()));
    Bytes archive;
    EXPECT_TRUE(zip.Finish(archive));
    return archive;
}

std::string ReadIndex(const Bytes& bytes, int index, std::string* name = nullptr)
{
    CZipChunk zip;
    Bytes content;
    if (!zip.OpenForRead(bytes.data(), bytes.size()) ||
        !zip.ReadEntry(CZipChunk::MakeEntryPattern(index), content, name))
        return "<none>";
    return std::string(content.begin(), content.end());
}

const std::string kLongContent(5000, 'x'); // large enough to be deflated
} // namespace

TEST(CZipChunkTest, EntryNamesAndPatterns)
{
    EXPECT_EQ(CZipChunk::MakeEntryName(7, "Bass"), "07_Bass.dat");
    EXPECT_EQ(CZipChunk::MakeEntryName(31, ""), "31_.dat");
    // The pattern fixes the two digits and leaves the name open, so a program is found without
    // knowing its name: "05_*.dat" matches "05_Lead.dat".
    EXPECT_EQ(CZipChunk::MakeEntryPattern(5), "05_*.dat");
}

TEST(CZipChunkTest, EntriesAreFoundByIndexWhateverTheirOrder)
{
    const Bytes archive = WriteArchive({{12, "Pad", "twelve"}, {0, "Init", kLongContent}, {5, "Lead", ""}});
    std::string name;
    EXPECT_EQ(ReadIndex(archive, 0, &name), kLongContent);
    EXPECT_EQ(name, "00_Init.dat");
    EXPECT_EQ(ReadIndex(archive, 12), "twelve");
    // Present but empty, unlike index 1 below, which is not there at all.
    EXPECT_EQ(ReadIndex(archive, 5, &name), "");
    EXPECT_EQ(name, "05_Lead.dat");
    EXPECT_EQ(ReadIndex(archive, 1), "<none>");

    CZipChunk zip;
    std::vector<std::string> names;
    ASSERT_TRUE(zip.OpenForRead(archive.data(), archive.size()));
    ASSERT_TRUE(zip.ListEntries(names));
    // Listing follows the order in the archive, not the order of the indices.
    EXPECT_EQ(names, (std::vector<std::string>{"12_Pad.dat", "00_Init.dat", "05_Lead.dat"}));
}

TEST(CZipChunkTest, FirstMatchWins)
{
    // Both names match "03_*.dat", and the one written earlier must be returned.
    const Bytes archive = WriteArchive({{3, "Old", "first"}, {3, "New", "second"}});
    std::string name;
    EXPECT_EQ(ReadIndex(archive, 3, &name), "first");
    EXPECT_EQ(name, "03_Old.dat");
}

// Windows wrote names in its 8-bit code page; they must come back byte for byte, be found by index and be
// stored as those bytes (no UTF-8 flag, no re-encoding), as the archives of older versions hold them.
TEST(CZipChunkTest, NamesKeepTheirBytes)
{
    // Covers the printable ASCII range and the whole upper half, so slashes and wildcard
    // characters are in it as well. The counter is an int because a char could not count past 0xFF
    // to end the loop.
    std::string everyByte;
    for (int c = 0x20; c <= 0xFF; ++c)
        everyByte += static_cast<char>(c);
    const std::string names[] = {
        "Caf\xE9", "\x80\x9F\xA0\xFF",         everyByte,       "a/b", "a\\b", "*?[x]",
        "",        "Exactly24CharactersLong!", " spaced  name "};
    int index = 0;
    for (const std::string& programName : names)
    {
        SCOPED_TRACE(index);
        const Bytes archive = WriteArchive({{index, programName, "content"}});
        std::string found;
        EXPECT_EQ(ReadIndex(archive, index, &found), "content");
        EXPECT_EQ(found, CZipChunk::MakeEntryName(index, programName));
        const std::string raw(archive.begin(), archive.end());
        // Looks in the raw archive, because a name re-encoded on writing and decoded again on
        // reading would pass the check above.
        EXPECT_NE(raw.find(CZipChunk::MakeEntryName(index, programName)), std::string::npos);
        // Byte 7 is the high byte of the flags in the first local header, after four bytes of
        // signature and two of version. The UTF-8 flag is bit 11, which is 0x08 in that byte.
        EXPECT_EQ(archive[7] & 0x08, 0) << "general purpose flags must not claim UTF-8";
        ++index;
    }
}

TEST(CZipChunkTest, ReadsArchivesOfOtherWriters)
{
    // Laid out by the fixture and not by CZipChunk, so reading cannot lean on habits of our own
    // writer.
    const Bytes archive = StoredZip({{"02_Caf\xE9.dat", "stored by hand"}, {"04_x.dat", ""}});
    std::string name;
    EXPECT_EQ(ReadIndex(archive, 2, &name), "stored by hand");
    EXPECT_EQ(name, "02_Caf\xE9.dat");
    EXPECT_EQ(ReadIndex(archive, 4), "");
}

// The factory bank is a whole fxb file: 160 bytes of header and the chunk marker lie in front of the
// archive. Bytes behind the end record (within a comment's reach) are ignored too.
TEST(CZipChunkTest, FindsTheArchiveBehindOtherBytes)
{
    const Bytes archive = WriteArchive({{0, "One", kLongContent}, {1, "Two", "two"}});
    const Bytes chunk = [&]
    {
        Bytes c = CVstChunk::MakeMarker();
        c.insert(c.end(), archive.begin(), archive.end());
        return c;
    }();
    CProgramFileIO io(1, 0x566D6C31, 1, 32, 92);
    Bytes fxb;
    ASSERT_TRUE(io.BuildFile(chunk.data(), static_cast<std::int32_t>(chunk.size()), false, "", fxb));
    ASSERT_EQ(fxb.size(), 164 + archive.size());
    EXPECT_EQ(ReadIndex(fxb, 0), kLongContent);
    EXPECT_EQ(ReadIndex(fxb, 1), "two");

    Bytes decoy(200, 0);
    const Bytes fakeEnd = {0x50, 0x4b, 0x05, 0x06}; // an end-record signature that describes nothing
    // Inserting four bytes into the 200 zeros moves the archive's start to 204, the value expected
    // from LocateArchive below.
    decoy.insert(decoy.begin() + 50, fakeEnd.begin(), fakeEnd.end());
    decoy.insert(decoy.end(), archive.begin(), archive.end());
    // Another signature, now behind the archive, with only two bytes after it. A complete end
    // record takes 22 bytes, so a search from the back has to pass over this one and go on to the
    // real one.
    decoy.insert(decoy.end(), {'t', 'r', 'a', 'i', 'l', 0x50, 0x4b, 0x05, 0x06, 0, 0});
    EXPECT_EQ(ReadIndex(decoy, 1), "two");

    std::size_t start = 0, length = 0;
    ASSERT_TRUE(CZipChunk::LocateArchive(decoy.data(), decoy.size(), start, length));
    EXPECT_EQ(start, 204u);
    EXPECT_EQ(length, archive.size());
}

TEST(CZipChunkTest, RefusesWhatIsNoArchive)
{
    const Bytes valid = StoredZip({{"00_a.dat", "a"}});
    // Each StoredZip call below fills this anew, so a patch must come right after the archive it
    // belongs to.
    StoredZipLayout where;
    Bytes directoryBeforeStart = StoredZip({{"00_a.dat", "a"}}, &where);
    // In the end record the directory's size is at 12, its offset at 16 and the comment length at
    // 20. Each patch changes one of them and leaves the rest of the archive intact, so a refusal
    // can be traced to that field.
    PutLE32(directoryBeforeStart, where.endRecord + 16, 0x7FFFFFFF);
    Bytes directoryTooLarge = StoredZip({{"00_a.dat", "a"}}, &where);
    PutLE32(directoryTooLarge, where.endRecord + 12, 0xFFFFFFFF);
    Bytes commentBeyondEnd = StoredZip({{"00_a.dat", "a"}}, &where);
    // Announces ten bytes of comment although the archive ends right after the record.
    PutLE16(commentBeyondEnd, where.endRecord + 20, 10);
    Bytes noDirectoryThere = StoredZip({{"00_a.dat", "a"}}, &where);
    PutLE32(noDirectoryThere, where.centralHeaders[0], 0x12345678);
    // The second case keeps the last 21 bytes of a valid archive, one less than the smallest end
    // record.
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than an end record", Bytes(valid.end() - 21, valid.end())},
        {"text", ToBytes(std::string(300, 'z'))},
        {"directory offset before the data", directoryBeforeStart},
        {"directory larger than the data", directoryTooLarge},
        {"comment beyond the end", commentBeyondEnd},
        {"no directory where the end record points", noDirectoryThere},
    };
    for (const auto& c : cases)
    {
        CZipChunk zip;
        EXPECT_FALSE(zip.OpenForRead(c.bytes.data(), c.bytes.size())) << c.what;
        Bytes content;
        // The pattern matches any name, so this must fail because nothing is open and not because
        // nothing matches.
        EXPECT_FALSE(zip.ReadEntry("*", content)) << c.what;
    }
    CZipChunk zip;
    EXPECT_FALSE(zip.OpenForRead(nullptr, 100));
}

// Field positions inside the hand-made archive's local and directory records of one entry.
struct ZipField
{
    std::size_t local;
    std::size_t central;
    // Width of the field: Patch writes 2 bytes for the method and 4 for the others.
    int bytes;
};
// A directory record has one more two-byte version field near its start, so each of these fields
// lies two bytes further on there than in the local header.
constexpr ZipField kMethod{8, 10, 2}, kChecksum{14, 16, 4}, kSize{22, 24, 4};

// Changes the local and the directory copy alike. If they differed, an entry could be refused for
// the mismatch alone, and the test would not show that the value is checked against the content.
void Patch(Bytes& zip, const StoredZipLayout& where, std::size_t entry, ZipField field, std::uint32_t value)
{
    for (std::size_t at :
         {where.localHeaders[entry] + field.local, where.centralHeaders[entry] + field.central})
        field.bytes == 2 ? PutLE16(zip, at, value) : PutLE32(zip, at, value);
}

TEST(CZipChunkTest, RefusesEntriesThatLie)
{
    StoredZipLayout where;
    const Bytes valid = StoredZip({{"00_a.dat", "the content"}}, &where);
    // The content is 11 bytes long, so sizes 12 and 10 are each off by just one.
    const struct
    {
        const char* what;
        ZipField field;
        std::uint32_t value;
    } cases[] = {
        {"checksum", kChecksum, 0xDEADBEEF},
        {"size larger", kSize, 12},
        {"size smaller", kSize, 10},
        {"size huge", kSize, 0xFFFFFFF0},
        {"size negative as int32", kSize, 0x80000000},
        {"compression method unknown", kMethod, 99},
    };
    EXPECT_EQ(ReadIndex(valid, 0), "the content");
    for (const auto& c : cases)
    {
        Bytes bytes = valid;
        Patch(bytes, where, 0, c.field, c.value);
        EXPECT_EQ(ReadIndex(bytes, 0), "<none>") << c.what;
    }
    Bytes offsetBeyond = valid;
    // Offset 42 of a directory record says where the local header lies. The local header has no
    // such field, so Patch does not apply.
    PutLE32(offsetBeyond, where.centralHeaders[0] + 42, 0x7FFFFFF0);
    EXPECT_EQ(ReadIndex(offsetBeyond, 0), "<none>");
    Bytes flipped = valid;
    // Behind the 30 fixed bytes of the local header and the 8 bytes of "00_a.dat", this is the
    // fourth byte of the content. The size still fits, so only the checksum can give the change
    // away.
    flipped[where.localHeaders[0] + 30 + 8 + 3] ^= 0x01; // one bit of the stored content
    EXPECT_EQ(ReadIndex(flipped, 0), "<none>");
}

// A small archive may inflate to far more than any bank: such an archive is refused as soon as its directory
// is read, before any entry is inflated.
TEST(CZipChunkTest, RefusesArchivesThatWouldCostTooMuch)
{
    const std::size_t maxEntry = static_cast<std::size_t>(CZipChunk::kMaxEntrySize);
    // The index wraps at 100 to stay within two digits, while the running number in the name keeps
    // the names distinct. Content of one repeated letter packs down to almost nothing.
    const auto entries = [](std::size_t count, std::size_t size)
    {
        std::vector<Entry> list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back({static_cast<int>(i % 100), "p" + std::to_string(i), std::string(size, 'a')});
        return list;
    };
    // As many largest entries as fit into the total; one more goes over it although each entry
    // alone is allowed.
    const std::size_t totalEntries = CZipChunk::kMaxTotalSize / CZipChunk::kMaxEntrySize;
    const struct
    {
        const char* what;
        std::vector<Entry> entries;
        bool accepted;
    } cases[] = {
        {"most entries", entries(CZipChunk::kMaxEntries, 1), true},
        {"one entry too many", entries(CZipChunk::kMaxEntries + 1, 1), false},
        {"largest entry", entries(1, maxEntry), true},
        {"entry one byte too large", entries(1, maxEntry + 1), false},
        {"largest total", entries(totalEntries, maxEntry), true},
        {"total one entry too large", entries(totalEntries + 1, maxEntry), false},
    };
    for (const auto& c : cases)
    {
        const Bytes archive = WriteArchive(c.entries);
        // The refused archives are small as well, so it is the unpacked size or the number of
        // entries that must decide, not the packed size.
        EXPECT_LT(archive.size(), 200000u) << c.what;
        CZipChunk zip;
        EXPECT_EQ(zip.OpenForRead(archive.data(), archive.size()), c.accepted) << c.what;
        EXPECT_EQ(ReadIndex(archive, 0).size(), c.accepted ? c.entries[0].content.size() : 6u) << c.what;
    }
}

TEST(CZipChunkTest, UpdateReplacesOneEntryAndKeepsTheOthers)
{
    const Bytes archive =
        WriteArchive({{0, "Init", kLongContent}, {3, "Caf\xE9", "three"}, {5, "Lead", "five"}});
    CZipChunk zip;
    // Opening for update carries over the entries that do not match the pattern. The matching one
    // is left out here, so the new entry has to be added before Finish or program 3 would be
    // missing.
    ASSERT_TRUE(zip.OpenForUpdate(archive.data(), archive.size(), CZipChunk::MakeEntryPattern(3)));
    ASSERT_TRUE(zip.AddEntry(CZipChunk::MakeEntryName(3, "Renamed"), "new three", 9));
    Bytes updated;
    ASSERT_TRUE(zip.Finish(updated));

    std::string name;
    EXPECT_EQ(ReadIndex(updated, 0), kLongContent);
    EXPECT_EQ(ReadIndex(updated, 5), "five");
    EXPECT_EQ(ReadIndex(updated, 3, &name), "new three");
    EXPECT_EQ(name, "03_Renamed.dat");
    CZipChunk list;
    std::vector<std::string> names;
    ASSERT_TRUE(list.OpenForRead(updated.data(), updated.size()));
    ASSERT_TRUE(list.ListEntries(names));
    // The replacement is appended, so it moves behind entry 5 and takes its new name; the index
    // alone identifies the program.
    EXPECT_EQ(names, (std::vector<std::string>{"00_Init.dat", "05_Lead.dat", "03_Renamed.dat"}));

    // Copied raw: the compressed bytes of the kept entries are the same bytes.
    const std::string before(archive.begin(), archive.end()), after(updated.begin(), updated.end());
    // The search starts at 4 to pass the first entry's own signature, so it finds the second local
    // header, which is where the first entry ends.
    const std::size_t entryEnd = before.find("PK\x03\x04", 4);
    ASSERT_NE(entryEnd, std::string::npos);
    // The 30 fixed header bytes are left out of the comparison; the name and the deflated data
    // behind them must be identical.
    EXPECT_EQ(after.substr(0, entryEnd).substr(30), before.substr(0, entryEnd).substr(30));
}

// An entry copied from another archive by its exact name keeps its packed bytes; a name the source lacks, or
// one marked UTF-8 (which the copy would re-encode), copies nothing and leaves the writer able to add it anew.
TEST(CZipChunkTest, CopyEntryTakesTheNamedEntryAsItIsPacked)
{
    StoredZipLayout where;
    const std::string omega = "02_\xCE\xA9mega.dat";
    Bytes marked = StoredZip({{omega, "two"}}, &where);
    // 0x0800 is bit 11 of the flags, which declares the name to be UTF-8. The flags are at 6 in
    // the local header and at 8 in the directory record, and both are set so that the two agree.
    PutLE16(marked, where.localHeaders[0] + 6, 0x0800);
    PutLE16(marked, where.centralHeaders[0] + 8, 0x0800);
    const Bytes packed = WriteArchive({{0, "Init", kLongContent}, {1, "Lead", "one"}});

    CZipChunk source, utf8Source, target;
    ASSERT_TRUE(source.OpenForRead(packed.data(), packed.size()));
    ASSERT_TRUE(utf8Source.OpenForRead(marked.data(), marked.size()));
    ASSERT_TRUE(target.OpenForWrite());
    // The source does hold a program 0, but under another name, so a match by index is not enough.
    EXPECT_FALSE(target.CopyEntry(source, "00_Other.dat"));
    EXPECT_FALSE(target.CopyEntry(source, "00_*.dat")) << "a name, not a pattern";
    EXPECT_FALSE(target.CopyEntry(utf8Source, omega));
    // Uses the very name whose copy was just refused: a refusal must leave no half-written entry
    // behind.
    EXPECT_TRUE(target.AddEntry(omega, "two", 3));
    EXPECT_TRUE(target.CopyEntry(source, "00_Init.dat"));
    Bytes copied;
    ASSERT_TRUE(target.Finish(copied));

    std::string name;
    EXPECT_EQ(ReadIndex(copied, 0, &name), kLongContent);
    EXPECT_EQ(name, "00_Init.dat");
    EXPECT_EQ(ReadIndex(copied, 2), "two");
    // The source has this entry, but nobody asked for it, so it must not come along.
    EXPECT_EQ(ReadIndex(copied, 1), "<none>");
    // The deflated bytes of the long entry went over unchanged.
    const std::string before(packed.begin(), packed.end()), after(copied.begin(), copied.end());
    const std::size_t entryEnd = before.find("PK\x03\x04", 4);
    ASSERT_NE(entryEnd, std::string::npos);
    // Searches the whole result, since the entry now lies behind the one added first. The piece
    // searched for is the name and the packed data without the fixed header.
    EXPECT_NE(after.find(before.substr(30, entryEnd - 30)), std::string::npos);
}

TEST(CZipChunkTest, UpdateLeavesOutDamagedEntriesAndRefusesADamagedDirectory)
{
    StoredZipLayout where;
    // The second name begins with two zero bytes. Its length of 11 is given explicitly, because a
    // plain literal would end at the first zero and the name would be empty.
    Bytes archive = StoredZip({{"00_good.dat", "good"},
                               {std::string("\0\0_zero.dat", 11), "a name no tool reads back"},
                               {"02_x.dat", "old"},
                               {"01_bad.dat", "bad"}},
                              &where);
    // Zeroes both copies of the checksum, so the entry is still listed but its content no longer
    // matches.
    Patch(archive, where, 3, kChecksum, 0); // the last entry is damaged
    CZipChunk zip;
    ASSERT_TRUE(zip.OpenForUpdate(archive.data(), archive.size(), CZipChunk::MakeEntryPattern(2)));
    ASSERT_TRUE(zip.AddEntry("02_x.dat", "new", 3));
    Bytes updated;
    ASSERT_TRUE(zip.Finish(updated));
    CZipChunk list;
    std::vector<std::string> names;
    ASSERT_TRUE(list.OpenForRead(updated.data(), updated.size()));
    ASSERT_TRUE(list.ListEntries(names));
    // The entry with the unreadable name and the one with the wrong checksum are dropped without
    // failing the update; the intact entry and the replacement remain.
    EXPECT_EQ(names, (std::vector<std::string>{"00_good.dat", "02_x.dat"}));

    Bytes brokenDirectory = StoredZip({{"00_a.dat", "a"}, {"01_b.dat", "b"}}, &where);
    PutLE32(brokenDirectory, where.centralHeaders[1], 0); // second directory record unreadable
    CZipChunk update;
    // The pattern matches neither entry, so the refusal is due to the directory. Accepting it
    // would lose the entries behind the broken record without a word.
    EXPECT_FALSE(update.OpenForUpdate(brokenDirectory.data(), brokenDirectory.size(), "05_*.dat"));
    CZipChunk reader;
    // Opening for reading still works on this archive; the damage shows only once the listing
    // reaches the second record.
    ASSERT_TRUE(reader.OpenForRead(brokenDirectory.data(), brokenDirectory.size()));
    EXPECT_FALSE(reader.ListEntries(names));
    Bytes out;
    // After a refused opening there is nothing to finish, so no archive may come out.
    EXPECT_FALSE(update.Finish(out));
}

TEST(CZipChunkTest, NamesThatCannotBeReadBackAreNotWritten)
{
    CZipChunk zip;
    ASSERT_TRUE(zip.OpenForWrite());
    // The length of 10 is spelled out so that the zero byte inside the name reaches AddEntry
    // instead of cutting it short.
    EXPECT_FALSE(zip.AddEntry(std::string("05_a\0b.dat", 10), "x", 1));
    EXPECT_FALSE(zip.AddEntry("", "x", 1));
    Bytes archive;
    // Both names were refused, so nothing has been written, and Finish reports failure instead of
    // handing out an archive without entries.
    EXPECT_FALSE(zip.Finish(archive));
    EXPECT_TRUE(archive.empty());
}

// Outside tools accept what we write (skipped where unzip is not installed): a bank of 32 entries cut out of
// an fxb file after its 164 bytes of header and marker.
TEST(CZipChunkTest, UnzipAcceptsOurArchives)
{
    if (!wxFileExists("/usr/bin/unzip"))
        GTEST_SKIP() << "unzip not installed";
    std::vector<Entry> bank;
    for (int i = 0; i < 32; ++i)
        bank.push_back(
            {i, i == 1 ? "Caf\xE9" : "P" + std::to_string(i), i == 0 ? kLongContent : std::to_string(i)});
    Bytes chunk = CVstChunk::MakeMarker();
    const Bytes archive = WriteArchive(bank);
    chunk.insert(chunk.end(), archive.begin(), archive.end());
    Bytes fxb;
    ASSERT_TRUE(CProgramFileIO(1, 1, 1, 32, 92)
                    .BuildFile(chunk.data(), static_cast<std::int32_t>(chunk.size()), false, "", fxb));
    ScratchDir dir;
    const std::string path = dir.File("bank.zip");
    WriteFileBytes(path, Bytes(fxb.begin() + 164, fxb.end()));
    // With -t, unzip unpacks each entry and compares its checksum; it exits with 0 only if it has
    // no complaint.
    EXPECT_EQ(std::system(("unzip -tq '" + path + "' >/dev/null").c_str()), 0);

    const auto run = [](const std::string& command)
    {
        // Starts as a failure, so a command that never reports a status does not pass as a
        // success.
        int status = -1;
        const std::string output = RunCommand(command, &status);
        EXPECT_EQ(status, 0) << command;
        return output;
    };
    // Lists one name per line and counts those of our form. LC_ALL=C makes grep match bytes, since
    // in a UTF-8 locale the lone \xE9 in program 1's name would be no valid character and the dot
    // would not match it.
    EXPECT_EQ(run("unzip -Z1 '" + path + "' | LC_ALL=C grep -c '^[0-3][0-9]_.*\\.dat$'"), "32\n");
    EXPECT_EQ(run("unzip -p '" + path + "' '00_*.dat'"), kLongContent);
}

// Other tools may mark names as UTF-8 and use characters Latin-1 lacks; such entries are still found,
// listed and kept by updates.
TEST(CZipChunkTest, NamesMarkedAsUtf8AreKept)
{
    StoredZipLayout where;
    const std::string omega = "05_\xCE\xA9mega.dat";
    Bytes archive = StoredZip({{omega, "five"}, {"06_x.dat", "six"}}, &where);
    const std::uint32_t utf8 = 0x0800;
    PutLE16(archive, where.localHeaders[0] + 6, utf8);
    PutLE16(archive, where.centralHeaders[0] + 8, utf8);
    std::string name;
    EXPECT_EQ(ReadIndex(archive, 5, &name), "five");
    EXPECT_EQ(name, omega);

    CZipChunk zip;
    // Replaces the other entry, so the marked one has to be carried over. An update keeps such a
    // name, whereas CopyEntry refuses it.
    ASSERT_TRUE(zip.OpenForUpdate(archive.data(), archive.size(), CZipChunk::MakeEntryPattern(6)));
    ASSERT_TRUE(zip.AddEntry("06_y.dat", "new six", 7));
    Bytes updated;
    ASSERT_TRUE(zip.Finish(updated));
    EXPECT_EQ(ReadIndex(updated, 5, &name), "five");
    EXPECT_EQ(name, omega);
    EXPECT_EQ(ReadIndex(updated, 6), "new six");
}

TEST(CZipChunkTest, ArchiveCommentsAreReadAndKept)
{
    StoredZipLayout where;
    Bytes archive = StoredZip({{"00_a.dat", "a"}, {"01_b.dat", "b"}}, &where);
    // The comment ends in an end-record signature, so a search from the back meets it first.
    // Nothing follows those four bytes, so it must be rejected and the real record found further
    // in front.
    const std::string comment = "made elsewhere PK\x05\x06";
    // The length field has to agree with the 19 bytes appended next, or the record would not reach
    // the end of the data.
    PutLE16(archive, where.endRecord + 20, static_cast<std::uint32_t>(comment.size()));
    archive.insert(archive.end(), comment.begin(), comment.end());
    EXPECT_EQ(ReadIndex(archive, 1), "b");

    CZipChunk zip;
    ASSERT_TRUE(zip.OpenForUpdate(archive.data(), archive.size(), CZipChunk::MakeEntryPattern(0)));
    ASSERT_TRUE(zip.AddEntry("00_new.dat", "new", 3));
    Bytes updated;
    ASSERT_TRUE(zip.Finish(updated));
    // The comment closes the archive, so the last bytes of the updated one must be exactly this
    // text.
    EXPECT_EQ(std::string(updated.end() - static_cast<std::ptrdiff_t>(comment.size()), updated.end()),
              comment);
    EXPECT_EQ(ReadIndex(updated, 0), "new");
    EXPECT_EQ(ReadIndex(updated, 1), "b");
}
