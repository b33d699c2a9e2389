// Every reader of stored data against damaged input: each truncation of a valid chunk, fxb, fxp, data file
// and blob, and a few thousand seeded byte flips and length overwrites; then the same for chunks and files
// handed to a plug-in instance. Readers must refuse or deliver data that really was written; under the
// sanitizer build any out-of-bounds access or overflow fails the test.

#include "engine/core/programs/CDataFile.h"
#include "engine/core/programs/CProgram.h"
#include "engine/core/programs/CProgramBlob.h"
#include "engine/core/programs/CProgramFileIO.h"
#include "engine/core/programs/CVstChunk.h"
#include "engine/core/programs/CZipChunk.h"
#include "support/ByteFixtures.h"
#include "support/ProgramMgrTestSupport.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace
{
constexpr int kPrograms = 32;

struct Fixture
{
    std::set<Bytes> contents; // every entry content written
    Bytes chunk;              // marker and bank archive
    Bytes fxb;
    Bytes fxp;
    Bytes blob;
    Bytes dataFile;
};

CProgramFileIO MakeIO()
{
    return CProgramFileIO(1, 0x4D7E6D73, 1, kPrograms, 92);
}

const Fixture& GetFixture()
{
    static const Fixture fixture = []
    {
        Fixture f;
        std::mt19937 random(5);
        CZipChunk zip;
        zip.OpenForWrite();
        for (int i = 0; i < kPrograms; ++i)
        {
            // Short stored entries and long repetitive ones that get deflated.
            Bytes content(i % 3 == 0 ? 600 + i : 10 + i);
            for (std::size_t k = 0; k < content.size(); ++k)
                content[k] = static_cast<unsigned char>(i % 3 == 0 ? k % 7 : random());
            f.contents.insert(content);
            zip.AddEntry(CZipChunk::MakeEntryName(i, i == 4 ? "Caf\xE9" : "P" + std::to_string(i)),
                         content.data(), content.size());
        }
        Bytes archive;
        zip.Finish(archive);
        f.chunk = CVstChunk::MakeMarker();
        f.chunk.insert(f.chunk.end(), archive.begin(), archive.end());
        MakeIO().BuildFile(f.chunk.data(), static_cast<std::int32_t>(f.chunk.size()), false, "", f.fxb);
        MakeIO().BuildFile(f.chunk.data(), static_cast<std::int32_t>(f.chunk.size()), true, "Lead", f.fxp);
        const Bytes& first = *f.contents.begin();
        CProgramBlob::Wrap(first.data(), first.size(), f.blob);
        f.dataFile = ToBytes(CDataFile::MakeHeader("vmd"));
        AppendLE(f.dataFile, static_cast<std::uint32_t>(f.blob.size()), 4);
        f.dataFile.insert(f.dataFile.end(), f.blob.begin(), f.blob.end());
        return f;
    }();
    return fixture;
}

void ReadArchive(const unsigned char* bytes, std::size_t size, const std::vector<int>& indexes)
{
    const Fixture& f = GetFixture();
    CZipChunk zip;
    if (!zip.OpenForRead(bytes, size))
        return;
    std::vector<std::string> names;
    zip.ListEntries(names);
    for (int index : indexes)
    {
        Bytes content;
        if (zip.ReadEntry(CZipChunk::MakeEntryPattern(index), content))
        {
            EXPECT_TRUE(f.contents.count(content) == 1)
                << "entry " << index << " delivered bytes never written";
        }
        else
        {
            EXPECT_TRUE(content.empty());
        }
    }
    CZipChunk update;
    if (update.OpenForUpdate(bytes, size, CZipChunk::MakeEntryPattern(indexes.front())))
    {
        update.AddEntry("00_new.dat", "new", 3);
        Bytes updated;
        ASSERT_TRUE(update.Finish(updated));
        CZipChunk check;
        ASSERT_TRUE(check.OpenForRead(updated.data(), updated.size()));
        EXPECT_TRUE(check.ListEntries(names)) << "an update always writes a readable archive";
    }
}

// Runs every reader over the input; readers that succeed must not deliver more than they were given.
void Exercise(const Bytes& input, const std::vector<int>& indexes)
{
    const unsigned char* archive = nullptr;
    std::size_t archiveSize = 0;
    if (CVstChunk::FindArchive(input.data(), static_cast<std::int64_t>(input.size()), archive, archiveSize))
        ReadArchive(archive, archiveSize, indexes);
    ReadArchive(input.data(), input.size(), indexes);

    CProgramFileIO io = MakeIO();
    wxMemoryInputStream stream(input.data(), input.size());
    Bytes chunk;
    bool isProgram = false;
    if (io.Read(stream, chunk, isProgram))
    {
        EXPECT_LE(chunk.size() + 60, input.size());
    }
    else
    {
        EXPECT_TRUE(chunk.empty());
    }

    CDataFile data;
    wxMemoryInputStream dataStream(input.data(), input.size());
    Bytes payload;
    if (data.Read(dataStream, payload, "sweep", "vmd"))
    {
        EXPECT_LE(payload.size() + 25, input.size());
    }
    else
    {
        EXPECT_TRUE(payload.empty());
    }

    const unsigned char* stream400 = nullptr;
    std::size_t length = 0;
    if (CProgramBlob::Unwrap(input.data(), input.size(), stream400, length))
    {
        EXPECT_LE(length + 12, input.size());
    }
}

std::vector<const Bytes*> AllInputs()
{
    const Fixture& f = GetFixture();
    return {&f.chunk, &f.fxb, &f.fxp, &f.blob, &f.dataFile};
}
} // namespace

TEST(MalformedInputSweepTest, ValidInputsReadBack)
{
    const Fixture& f = GetFixture();
    for (const Bytes* input : {&f.chunk, &f.fxb, &f.fxp})
    {
        CZipChunk zip;
        ASSERT_TRUE(zip.OpenForRead(input->data(), input->size()));
        for (int i = 0; i < kPrograms; ++i)
        {
            Bytes content;
            ASSERT_TRUE(zip.ReadEntry(CZipChunk::MakeEntryPattern(i), content)) << i;
            EXPECT_EQ(f.contents.count(content), 1u);
        }
    }
}

TEST(MalformedInputSweepTest, EveryTruncation)
{
    for (const Bytes* input : AllInputs())
        for (std::size_t size = 0; size < input->size(); ++size)
            Exercise(Bytes(input->begin(), input->begin() + size), {31, 0});
}

namespace
{
// A copy of input with one byte flipped, or with one of the lengths written little-endian at a random place.
template <std::size_t N>
Bytes Damage(const Bytes& input, std::mt19937& random, bool flip, const std::uint32_t (&lengths)[N])
{
    Bytes damaged = input;
    const std::size_t at = random() % damaged.size();
    if (flip)
    {
        damaged[at] ^= static_cast<unsigned char>(1 + random() % 255);
        return damaged;
    }
    const std::uint32_t value = lengths[random() % N];
    for (std::size_t k = 0; k < 4 && at + k < damaged.size(); ++k)
        damaged[at + k] = static_cast<unsigned char>(value >> (8 * k));
    return damaged;
}
} // namespace

TEST(MalformedInputSweepTest, SeededFlipsAndLengthOverwrites)
{
    std::mt19937 random(2026);
    const std::uint32_t lengths[] = {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF};
    for (const Bytes* input : AllInputs())
        for (int round = 0; round < 700; ++round)
        {
            const Bytes damaged = Damage(*input, random, round % 2 == 0, lengths);
            Exercise(damaged, {static_cast<int>(random() % kPrograms), 4});
        }
}

// ---- Chunks and files handed to a plug-in instance -------------------------------------------------------
// Every truncation and a few thousand seeded damages of a bank chunk, a preset chunk, an fxb and an fxp reach
// the instance through setChunk. A refused input leaves the bank and the current program byte-identical; an
// accepted one may only hold programs that were written (or defaults for entries it lost).

namespace
{
struct InstanceFixture
{
    std::unique_ptr<CPlugIn> plugIn;
    Bytes bank;   // bank chunk
    Bytes preset; // preset chunk
    Bytes fxb;
    Bytes fxp;
    std::set<Bytes> acceptable; // entry contents a bank may hold after an accepted chunk
};

InstanceFixture& GetInstance()
{
    static InstanceFixture fixture = []
    {
        InstanceFixture f;
        f.plugIn = testsupport::MakePlugIn();
        CPlugIn& plugIn = *f.plugIn;
        plugIn.setProgram(4);
        char cafe[] = "Caf\xE9";
        plugIn.setProgramName(cafe);
        programtest::Gain(plugIn)->SetValue(2.0f);
        f.bank = programtest::GetChunk(plugIn, false);
        f.preset = programtest::GetChunk(plugIn, true);
        CProgramFileIO io(plugIn);
        io.BuildFile(f.bank.data(), static_cast<std::int32_t>(f.bank.size()), false, "", f.fxb);
        io.BuildFile(f.preset.data(), static_cast<std::int32_t>(f.preset.size()), true, "Caf\xE9", f.fxp);
        for (const Bytes& content : programtest::CanonicalPrograms(plugIn, f.bank))
            f.acceptable.insert(content);
        for (int i = 0; i < 32; ++i)
            f.acceptable.insert(programtest::CanonicalProgram(
                plugIn,
                plugIn.GetProgramMgr()->CreateDefaultProgram(i)->WriteToStreamBytes(CProgram::kWriteAll)));
        return f;
    }();
    return fixture;
}

// Hands the input to the instance as a host or the file commands would; returns whether it changed anything.
// before is the instance's state as the input finds it (the sweeps restore it after every change).
bool Deliver(CPlugIn& plugIn, const programtest::BankState& before, const Bytes& input, bool isPreset, bool isFile)
{
    if (isFile)
    {
        CProgramFileIO io(plugIn);
        wxMemoryInputStream stream(input.data(), input.size());
        Bytes chunk;
        bool isProgram = false;
        if (io.Read(stream, chunk, isProgram) && isProgram == isPreset)
            programtest::SetChunk(plugIn, chunk, isPreset);
    }
    else
    {
        programtest::SetChunk(plugIn, input, isPreset);
    }
    EXPECT_FALSE(plugIn.IsLoading());
    const programtest::BankState after = programtest::Snapshot(plugIn);
    if (after == before)
        return false;
    const InstanceFixture& f = GetInstance();
    for (const Bytes& content : programtest::CanonicalPrograms(plugIn, after.archive))
        EXPECT_EQ(f.acceptable.count(content), 1u) << "a program that was never written";
    EXPECT_EQ(after.current, before.current);
    return true;
}

void Restore(CPlugIn& plugIn)
{
    const InstanceFixture& f = GetInstance();
    programtest::SetChunk(plugIn, f.bank, false);
    plugIn.setProgram(4);
}

// Restores the instance and returns its state, which every delivery of a sweep then starts from.
programtest::BankState RestoredState(CPlugIn& plugIn)
{
    Restore(plugIn);
    return programtest::Snapshot(plugIn);
}

struct SweepInput
{
    const Bytes* bytes;
    bool isPreset;
    bool isFile;
};

std::vector<SweepInput> InstanceInputs()
{
    const InstanceFixture& f = GetInstance();
    return {{&f.bank, false, false}, {&f.preset, true, false}, {&f.fxb, false, true}, {&f.fxp, true, true}};
}
} // namespace

// The whole-instance sweeps read, check and restore a complete bank per delivery, which the sanitizer build
// runs a hundred times slower; there the fuzz target (built with the same sanitizers) searches these readers.
bool SkipWholeInstanceSweep()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// Cut lengths for the sweep through a whole instance, where every delivery costs a bank snapshot: every length
// through the file header, the chunk marker and the first entry's header, every length through the zip's end
// record and the last entries of its central directory (where a cut archive is told from a whole one), and
// evenly spread lengths through the entries between them.
std::vector<std::size_t> CutLengths(std::size_t size)
{
    constexpr std::size_t kHead = 256;
    constexpr std::size_t kTail = 192;
    constexpr std::size_t kSpread = 96;
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length < size; ++length)
    {
        const bool nearEdge = length < kHead || length + kTail >= size;
        const bool spread = size > kSpread && length % (size / kSpread) == 0;
        if (nearEdge || spread)
            lengths.push_back(length);
    }
    return lengths;
}

TEST(MalformedInputSweepTest, ChunksThroughSetChunkTruncations)
{
    if (SkipWholeInstanceSweep())
        GTEST_SKIP() << "too slow under the sanitizers; the fuzz target covers these readers there";
    CPlugIn& plugIn = *GetInstance().plugIn;
    const programtest::BankState restored = RestoredState(plugIn);
    for (const SweepInput& input : InstanceInputs())
        for (std::size_t size : CutLengths(input.bytes->size()))
        {
            const Bytes cut(input.bytes->begin(), input.bytes->begin() + size);
            if (Deliver(plugIn, restored, cut, input.isPreset, input.isFile))
                Restore(plugIn);
        }
}

TEST(MalformedInputSweepTest, ChunksThroughSetChunkFlipsAndLengthOverwrites)
{
    if (SkipWholeInstanceSweep())
        GTEST_SKIP() << "too slow under the sanitizers; the fuzz target covers these readers there";
    CPlugIn& plugIn = *GetInstance().plugIn;
    const programtest::BankState restored = RestoredState(plugIn);
    std::mt19937 random(1005);
    const std::uint32_t lengths[] = {0, 0xFFFFFFFF, 0x7FFFFFFF};
    // Each delivery reads, checks and restores a whole bank: a few dozen rounds per input here, while the fuzz
    // target searches the same readers in depth.
    constexpr int kRounds = 60;
    for (const SweepInput& input : InstanceInputs())
        for (int round = 0; round < kRounds; ++round)
        {
            const Bytes damaged = Damage(*input.bytes, random, round % 2 == 0, lengths);
            if (Deliver(plugIn, restored, damaged, input.isPreset, input.isFile))
                Restore(plugIn);
        }
}
