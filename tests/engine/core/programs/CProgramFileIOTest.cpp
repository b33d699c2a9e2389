// Preset and bank files: the exact header bytes, and refusal of files that are not ours or not whole.

#include "engine/core/programs/CProgramFileIO.h"
#include "engine/instance/CPlugIn.h"
#include "support/ByteFixtures.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Builds preset and bank files in memory, compares them byte for byte with hand-written headers,
// then reads good, patched and shortened copies back. Build and ReadBack both go through MakeIO,
// so writer and reader agree on the plug-in identity, and a refusal comes from the bytes changed
// by the test. The later tests move to real files, where path, error text and survival of the old
// file matter too, and to an identity taken from a live plug-in instance instead of constants.
constexpr std::int32_t kUniqueId = 0x4D7E6D73;

CProgramFileIO MakeIO()
{
    // The constants reappear in the golden headers: 32 is the program count of a bank and 92 the
    // parameter count of a program. Changing one here means changing those bytes as well.
    return CProgramFileIO(1, kUniqueId, 1, 32, 92);
}

Bytes Build(bool isProgram, const Bytes& chunk, const std::string& name = "")
{
    Bytes file;
    // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns Bytes.
    EXPECT_TRUE(
        MakeIO().BuildFile(chunk.data(), static_cast<std::int32_t>(chunk.size()), isProgram, name, file));
    return file;
}

// Reads from memory; "<refused>" when the reader says no.
std::string ReadBack(const Bytes& file, bool* isProgram = nullptr, std::string* name = nullptr)
{
    CProgramFileIO io = MakeIO();
    wxMemoryInputStream stream(file.data(), file.size());
    // The chunk starts non-empty so that a refusal which leaves old bytes behind shows up as
    // "<refused with bytes>" and fails the comparison with "<refused>".
    Bytes chunk = {'?'};
    bool program = false;
    if (!io.Read(stream, chunk, program))
        return chunk.empty() ? "<refused>" : "<refused with bytes>";
    // The out parameters are written after a successful read only; on refusal the caller's values
    // stay as they were.
    if (isProgram != nullptr)
        *isProgram = program;
    if (name != nullptr)
        *name = io.GetProgramName();
    return std::string(chunk.begin(), chunk.end());
}

// Six bytes, which gives the 6 in the chunk size fields and the byte sizes 58 (6 + 52) and 158 (6
// + 152) in the golden headers.
const Bytes kChunk = {0xFE, 0xFF, 0xFF, 0xFF, 'P', 'K'};

vst::intptr FakeHost(vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*, float)
{
    // Claims VST 2.4 when asked for the version and answers 0 to other opcodes.
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}
} // namespace

TEST(CProgramFileIOTest, GoldenProgramHeader)
{
    const Bytes file = Build(true, kChunk, "Lead");
    const Bytes header = {
        'C',  'c',  'n',  'K',  0, 0, 0, 58,              // magic, byte size = 6 + 52
        'F',  'P',  'C',  'h',  0, 0, 0, 1,               // type, format version
        0x4D, 0x7E, 0x6D, 0x73, 0, 0, 0, 1,  0, 0, 0, 92, // unique id, plug-in version, parameters
        'L',  'e',  'a',  'd',  0, 0, 0, 0,  0, 0, 0, 0,
        0,    0,    0,    0,    0, 0, 0, 0,  0, 0, 0, 0, // name, 24 bytes
        0,    0,    0,    0,    0, 0, 0, 6};             // 4 zero bytes, chunk size
    ASSERT_EQ(header.size(), 60u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 60), header);
    EXPECT_EQ(Bytes(file.begin() + 60, file.end()), kChunk);
}

TEST(CProgramFileIOTest, GoldenBankHeader)
{
    const Bytes file = Build(false, kChunk);
    Bytes header = {'C',  'c',  'n',  'K',  0, 0, 0, 158, 'F', 'B', 'C', 'h', 0, 0, 0, 1, //
                    0x4D, 0x7E, 0x6D, 0x73, 0, 0, 0, 1,   0,   0,   0,   32};
    // A bank has no name field: 128 zero bytes follow the program count, so the chunk size sits at
    // offset 156 and the chunk at 160, against 56 and 60 in a program file.
    header.insert(header.end(), 128, 0);
    header.insert(header.end(), {0, 0, 0, 6});
    ASSERT_EQ(header.size(), 160u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 160), header);
    EXPECT_EQ(Bytes(file.begin() + 160, file.end()), kChunk);
}

TEST(CProgramFileIOTest, ByteSizeCountsEverythingAfterItsField)
{
    // A size above 255 makes the byte order visible: 1000 + 52 = 1052 is 0x041C, stored high byte
    // first.
    const Bytes chunk(1000, 0x55);
    const Bytes program = Build(true, chunk), bank = Build(false, chunk);
    EXPECT_EQ(program.size(), 1060u);
    EXPECT_EQ(Bytes(program.begin() + 4, program.begin() + 8), (Bytes{0, 0, 0x04, 0x1C})); // 1052
    EXPECT_EQ(bank.size(), 1160u);
    EXPECT_EQ(Bytes(bank.begin() + 4, bank.begin() + 8), (Bytes{0, 0, 0x04, 0x80})); // 1152
    Bytes file;
    EXPECT_FALSE(MakeIO().BuildFile(chunk.data(), -1, true, "", file));
    // The bank header adds 152 to the chunk size, which passes the largest 32-bit signed value.
    // The buffer really holds 1000 bytes, so the refusal has to come before anything is copied
    // from it.
    EXPECT_FALSE(MakeIO().BuildFile(chunk.data(), 0x7FFFFFFF - 100, false, "", file))
        << "byte size overflows";
}

TEST(CProgramFileIOTest, ProgramNamesTravelInTwentyFourBytes)
{
    // The read column is at most 23 characters long, because the last of the 24 bytes is taken as
    // the terminator even when the file has a letter there.
    const struct
    {
        std::string written;
        std::string read;
    } cases[] = {
        {"Lead", "Lead"},
        {"", ""},
        {"Caf\xE9 \x80", "Caf\xE9 \x80"},
        {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVW"},       // 24: no terminator in the file
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVW"}, // 30: cut to 24, read as 23
    };
    for (const auto& c : cases)
    {
        const Bytes file = Build(true, kChunk, c.written);
        // The name follows seven 4-byte fields, hence offset 28.
        const std::string field(file.begin() + 28, file.begin() + 52);
        // Padding before cutting covers both cases: "Lead" becomes 4 letters and 20 zeros, while
        // the 30 letters lose their last 6.
        EXPECT_EQ(field, (c.written + std::string(24, '\0')).substr(0, 24)) << c.written;
        bool isProgram = false;
        std::string name;
        EXPECT_EQ(ReadBack(file, &isProgram, &name), std::string(kChunk.begin(), kChunk.end()));
        EXPECT_TRUE(isProgram);
        EXPECT_EQ(name, c.read);
    }
    // Both start with values a bank must not give, so the checks prove that reading a bank sets
    // the flag to false and empties the name.
    bool isProgram = true;
    std::string name = "?";
    EXPECT_NE(ReadBack(Build(false, kChunk), &isProgram, &name), "<refused>");
    EXPECT_FALSE(isProgram);
    EXPECT_EQ(name, "");
}

TEST(CProgramFileIOTest, RefusesFilesThatAreNotOursOrNotWhole)
{
    const Bytes program = Build(true, kChunk, "x");
    const Bytes bank = Build(false, kChunk);
    // Takes the file by value, so the shared originals stay intact and calls can be nested to
    // patch two fields. Offsets used below: 0 magic, 4 byte size, 8 type, 12 format version, 16
    // unique id, 24 parameter or program count, 56 or 156 chunk size.
    const auto with = [](Bytes b, std::size_t at, std::uint32_t value)
    {
        PutBE32(b, at, value);
        return b;
    };
    const std::string chunk(kChunk.begin(), kChunk.end());
    // Most cases sit on either side of a limit: a byte size of 54 passes and 53 does not, 32
    // programs pass and 33 do not, a chunk size of 7 fails with 6 bytes left. The huge case raises
    // both size fields, since 152 plus that chunk size would wrap to a negative number in 32 bits.
    const struct
    {
        const char* what;
        Bytes file;
        std::string result;
    } cases[] = {
        {"program as written", program, chunk},
        {"bank as written", bank, chunk},
        {"trailing bytes are not part of the chunk",
         [&]
         {
             Bytes b = bank;
             b.push_back(1);
             return b;
         }(),
         chunk},
        {"another format version is only noted", with(program, 12, 2), chunk},
        {"byte size may fall short by four", with(program, 4, 6 + 52 - 4), chunk},
        {"byte size larger", with(program, 4, 1000), chunk},
        {"bank with 32 programs", with(bank, 24, 32), chunk},
        {"wrong magic", with(program, 0, 0x43636E4C), "<refused>"},
        {"unknown type", with(program, 8, 0x46504369), "<refused>"},
        {"other plug-in", with(program, 16, kUniqueId + 1), "<refused>"},
        {"other plug-in's bank", with(bank, 16, 0), "<refused>"},
        {"bank with 33 programs", with(bank, 24, 33), "<refused>"},
        {"byte size too small", with(program, 4, 6 + 52 - 5), "<refused>"},
        {"byte size negative", with(bank, 4, 0xFFFFFFFF), "<refused>"},
        {"chunk size one beyond the file", with(program, 56, 7), "<refused>"},
        {"chunk size negative", with(bank, 156, 0xFFFFFFFF), "<refused>"},
        {"chunk size huge", with(with(bank, 156, 0x7FFFFFFF), 4, 0x7FFFFFFF), "<refused>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadBack(c.file), c.result) << c.what;
    // Cuts both files at each length from zero to one byte short, so a cut inside a header field
    // and a cut inside the chunk are both covered.
    for (const Bytes& whole : {program, bank})
        for (std::size_t size = 0; size < whole.size(); ++size)
            EXPECT_EQ(ReadBack(Bytes(whole.begin(), whole.begin() + size)), "<refused>") << size;
}

TEST(CProgramFileIOTest, FilesRoundTripAndReportTheirErrors)
{
    ScratchDir dir;
    CProgramFileIO io = MakeIO();
    const std::string path = dir.File("Lead.fxp");
    ASSERT_TRUE(io.WriteFile(path, kChunk.data(), 6, true, "Lead"));
    EXPECT_EQ(io.GetPath(), path);
    EXPECT_EQ(ReadFileBytes(path), Build(true, kChunk, "Lead"));

    // A second object, so the name it reports must come from the file and not from the earlier
    // write.
    CProgramFileIO reader = MakeIO();
    Bytes chunk;
    bool isProgram = false;
    ASSERT_TRUE(reader.ReadFile(path, chunk, isProgram));
    EXPECT_EQ(chunk, kChunk);
    EXPECT_TRUE(isProgram);
    EXPECT_EQ(reader.GetProgramName(), "Lead");
    EXPECT_EQ(reader.GetReadPluginVersion(), 1);
    EXPECT_EQ(reader.GetReadParameterCount(), 92);
    EXPECT_EQ(reader.GetLastError(), "");

    const std::string missing = dir.File("missing.fxb");
    EXPECT_FALSE(reader.ReadFile(missing, chunk, isProgram));
    EXPECT_EQ(reader.GetLastError(), "File '" + missing + "' cannot be opened");
    EXPECT_EQ(reader.GetPath(), missing);
    // A directory gives the same message as a missing file.
    EXPECT_FALSE(reader.ReadFile(dir.Path(), chunk, isProgram));
    EXPECT_EQ(reader.GetLastError(), "File '" + dir.Path() + "' cannot be opened");
    WriteFileBytes(dir.File("text.fxp"), ToBytes("not a preset at all"));
    EXPECT_FALSE(reader.ReadFile(dir.File("text.fxp"), chunk, isProgram));
    // The previous call left an error text, so this also shows that a new read clears it. An empty
    // error therefore does not mean success; the return value decides.
    EXPECT_EQ(reader.GetLastError(), "") << "refused without a message";

    const std::string nowhere = dir.File("no/such/folder.fxb");
    EXPECT_FALSE(io.WriteFile(nowhere, kChunk.data(), 6, false, ""));
    EXPECT_EQ(io.GetLastError(), "File '" + nowhere + "' cannot be opened");

    const Bytes large(5000, 1);
    {
        // The file would need 5060 bytes. The inner block destroys the limit object before the old
        // file is read back and compared.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(io.WriteFile(path, large.data(), 5000, true, "Big"));
    }
    EXPECT_EQ(io.GetLastError(), "File '" + path + "': write operation failed");
    EXPECT_EQ(ReadFileBytes(path), Build(true, kChunk, "Lead")) << "the old file is intact";
}

TEST(CProgramFileIOTest, TakesItsIdentityFromTheInstance)
{
    // The instance must yield the same bytes as the constants in MakeIO. Both kinds are compared
    // because the bank header carries the program count and the program header the parameter
    // count.
    CPlugInDescriptor descriptor = MakeVirmolDescriptor();
    descriptor.m_logging = false;
    auto instance = std::make_unique<CPlugIn>(&FakeHost, descriptor);
    CProgramFileIO io(*instance);
    Bytes file;
    ASSERT_TRUE(io.BuildFile(kChunk.data(), 6, false, "", file));
    EXPECT_EQ(file, Build(false, kChunk));
    ASSERT_TRUE(io.BuildFile(kChunk.data(), 6, true, "Lead", file));
    EXPECT_EQ(file, Build(true, kChunk, "Lead"));
}
