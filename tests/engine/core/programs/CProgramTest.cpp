// The program stream: its exact bytes, reading stored values into today's parameters, refusing damaged
// streams without touching the parameters, and the parameter-set and streamable forms.

#include "engine/core/programs/CProgram.h"
#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/core/programs/CProgramValue.h"
#include "engine/core/programs/CStreamable.h"
#include "support/EngineTestSupport.h"
#include "support/ProgramTestSupport.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace
{
// Checks how parameter values travel through a CProgram: ReadParameterValues takes them from the
// parameters into the program, a stream, blob or clipboard object carries them, and
// WriteParameterValues puts them back. Reading a stream fills the program alone, so the tests
// change a parameter between saving and restoring to see which step touches it. The same stream
// code is run against one container, the whole container manager and a parameter set, which differ
// in how an entry finds its parameter. Handmade streams supply old ranges, unknown ids and lying
// lengths that the writer itself would not produce.
constexpr int kContainerId = 77;

// A streamable object of version 2: an int and a float.
class TestObject : public CStreamable
{
public:
    // The 2 is written ahead of the data, and a stream with a higher number is reported as
    // incompatible.
    TestObject() : CStreamable(2) {}
    void WriteData() override
    {
        // The values carry no tags, so ReadData must fetch them in this same order. With the
        // version in front they take 4 + 4 + 10 = 18 bytes.
        WriteInt(count);
        WriteFloat(level);
    }
    void ReadData(int /*version*/) override
    {
        count = ReadInt();
        level = ReadFloat();
    }
    void Reset() override
    {
        // Values that differ from the defaults and from those the tests store, with a counter to
        // show how often the reset happened.
        count = -1;
        level = -1.0f;
        ++resets;
    }

    std::int32_t count = 3;
    float level = 1.0f;
    int resets = 0;
};

bool ReadStream(CProgram& program, const Bytes& bytes)
{
    // The stream reads straight from the caller's bytes without copying them, so they must outlive
    // the call.
    wxMemoryInputStream in(bytes.data(), bytes.size());
    return program.ReadFromStream(in);
}

class ProgramTest : public ::testing::Test
{
protected:
    // Runs before each test, so values and log start from a new instance. The container comes
    // first because the parameter registers with it.
    void SetUp() override
    {
        env = MakeInstance();
        container = new TestContainer(env.get(), kContainerId);
        // Id 3 and the default 0.5 are relied on by the streams and checks below; the golden bytes
        // contain this id.
        level = new CParameter(container, PAR_STORE_PROGRAM, 0, 3, "Level", 0.5f);
    }

    std::unique_ptr<testsupport::CTestEnv> env;
    TestContainer* container = nullptr;
    CParameter* level = nullptr;
};
} // namespace

TEST_F(ProgramTest, OneParameterStreamAndBlobBytes)
{
    level->SetValue(0.25f);
    CProgram program(container, "Data(Test)", 1000, "Pad", 0);
    program.ReadParameterValues();
    // Numbers are little-endian. The upper half of a tag tells the form of what follows: 1 an
    // integer, 2 a float, 3 a length and that many bytes; a bare 1 ends the entry. The total is 8
    // for the start, 32 for the name, 8 for the count, 56 for the seven fields of the entry and 4
    // for its end, 108 bytes.
    const Bytes expected = {
        0x02, 0x00, 0x01, 0x00, 0x90, 0x01, 0x00, 0x00,                         // start, version 400
        0x03, 0x00, 0x03, 0x00, 0x18, 0x00, 0x00, 0x00, 'P',  'a',  'd',  0x00, // name, 24 bytes
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         //
        0x04, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,                         // one entry
        0x0E, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,                         // key of a single container
        0x05, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00,                         // parameter id 3
        0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,                         // kind float
        0x09, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,                         // minimum 0.0
        0x0A, 0x00, 0x02, 0x00, 0x00, 0x00, 0x80, 0x3F,                         // maximum 1.0
        0x0B, 0x00, 0x02, 0x00, 0x00, 0x00, 0x80, 0x3E,                         // value 0.25
        0x0D, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,                         // no controller
        0x01, 0x00, 0x00, 0x00};                                                // end of the entry
    EXPECT_EQ(program.WriteToStreamBytes(CProgram::kWriteAll), expected);
    EXPECT_EQ(program.GetVersion(), 400);

    // The blob puts 12 bytes before the stream: the start tag, version 400 again and the stream
    // length, 0x6C = 108.
    Bytes blob = {0x02, 0x00, 0x01, 0x00, 0x90, 0x01, 0x00, 0x00, 0x6C, 0x00, 0x00, 0x00};
    blob.insert(blob.end(), expected.begin(), expected.end());
    EXPECT_EQ(program.WriteToBuffer(), blob);

    // Differs from the stored 0.25, so the checks can tell reading the blob from applying it.
    level->SetValue(0.9f);
    CProgram read(container, "Data(Test)", 1000, "", 0);
    ASSERT_TRUE(read.ReadFromBuffer(blob.data(), blob.size()));
    EXPECT_EQ(read.GetName(), "Pad");
    EXPECT_EQ(level->GetValue(), 0.9f) << "reading alone changes no parameter";
    read.WriteParameterValues();
    EXPECT_EQ(level->GetValue(), 0.25f);
}

TEST_F(ProgramTest, StoredValuesAreConvertedIntoTodaysRanges)
{
    CParameter* wide = new CParameter(container, PAR_STORE_PROGRAM, 0, 4, "Wide", 0.0f);
    // A range other than 0 to 1 is needed to see rescaling: 5 in a stored range of 0 to 10 is
    // halfway, which is 50 here.
    wide->SetRange(0.0f, 100.0f);
    CParameter* count = new CParameter(container, PAR_STORE_PROGRAM, 0, 5, "Count", 0.0f);
    // Integer parameters keep the stored number instead of rescaling it, then limit it to 0..135.
    // 135.9 passes unchanged because its whole part, 135, is within the maximum.
    count->SetIntegerRange(0.0f, 135.0f);
    struct Case
    {
        CParameter* parameter;
        StreamBuilder record;
        float expected;
    };
    const Case cases[] = {
        {wide, StreamBuilder().FloatRecord(0.0f, 10.0f, 5.0f), 50.0f},           // rescaled from 0..10
        {wide, StreamBuilder().FloatRecord(0.0f, 100.0f, 33.3f), 33.3f},         // same range: exact
        {wide, StreamBuilder().TagFloat(SERID_VALUE, 0.5f).Int(1), 50.0f},       // no range: a fraction
        {count, StreamBuilder().FloatRecord(0.0f, 1.0f, 200.0f, -1, 2), 135.0f}, // above the maximum
        {count, StreamBuilder().FloatRecord(0.0f, 1.0f, -7.0f, -1, 2), 0.0f},    // below the minimum
        {count, StreamBuilder().FloatRecord(0.0f, 1.0f, 135.9f, -1, 2), 135.9f}, // whole part in range
    };
    for (const Case& c : cases)
    {
        StreamBuilder stream;
        // The container key is 0, the form used for the data of a single container, and the
        // parameter id picks the entry.
        stream.Header("Old", 1).TagInt(SERID_DATA_ID, 0).TagInt(SERID_PARAM_ID, c.parameter->GetId());
        stream.bytes.insert(stream.bytes.end(), c.record.bytes.begin(), c.record.bytes.end());
        CProgram program(container, "Data(Test)", 1000, "", 0);
        ASSERT_TRUE(ReadStream(program, stream.bytes));
        // Looks at the value held by the program, so the conversion has already happened while
        // reading and not when the parameters are written.
        EXPECT_FLOAT_EQ(program.GetValue(c.parameter->GetContainerIndex())->GetValue(), c.expected);
    }
}

TEST_F(ProgramTest, NamesAreCutTo24BytesAndReadAs23)
{
    const std::string name30 = "A pad with a very long name 30";
    CProgram program(container, "Data(Test)", 1000, name30, 0);
    const Bytes bytes = program.WriteToStreamBytes(CProgram::kWriteHeader);
    // The name starts at 16, after the 8-byte start record and the name's own tag and length.
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 40), name30.substr(0, 24));
    CProgram read(container, "Data(Test)", 1000, "", 0);
    ASSERT_TRUE(ReadStream(read, bytes));
    // Character 23 is the space before the cut "name", so the result ends in a space and trimming
    // it would fail here.
    EXPECT_EQ(read.GetName(), name30.substr(0, 23));

    // Names keep their bytes: a Windows name with 0xE9 comes back as it was.
    CProgram cafe(container, "Data(Test)", 1000, "Caf\xE9", 0);
    ASSERT_TRUE(ReadStream(read, cafe.WriteToStreamBytes(CProgram::kWriteAll)));
    EXPECT_EQ(read.GetName(), "Caf\xE9");
}

TEST_F(ProgramTest, EntriesForUnknownParametersAreLoggedAndSkipped)
{
    CParamContainerMgr& mgr = *env->GetParamContainerMgr();
    StreamBuilder stream;
    // The unknown entry comes first, so the known one is found only if the whole record before it
    // was skipped correctly.
    stream.Header("Mixed", 2)
        .TagInt(SERID_PARAM_CONT_ID, 999)
        .TagInt(SERID_PARAM_ID, 3)
        .FloatRecord(0.0f, 1.0f, 0.1f)
        .TagInt(SERID_PARAM_CONT_ID, kContainerId)
        .TagInt(SERID_PARAM_ID, 3)
        .FloatRecord(0.0f, 1.0f, 0.75f);
    // Built on the manager, so an entry needs a container id as well as a parameter id; a program
    // on a single container uses key 0 instead.
    CProgram program(&mgr, 300, "Mixed", 0, PAR_STORE_PROGRAM);
    ASSERT_TRUE(ReadStream(program, stream.bytes));
    EXPECT_TRUE(program.HasParametersMissing());
    program.WriteParameterValues();
    EXPECT_EQ(level->GetValue(), 0.75f);
    // The log splits the container id into bytes, high to low: 999 is 3 * 256 + 231.
    EXPECT_NE(CurrentLog(*env).find("CProgram::ReadFromStream(Mixed, m_pParamContMgr) Param not found: i=0, "
                                    "paramId=3, contId=0, 3, 231\n"),
              std::string::npos);

    // Module data naming a parameter the module no longer has.
    StreamBuilder moduleData;
    moduleData.Header("Old", 1).TagInt(SERID_DATA_ID, 0).TagInt(SERID_PARAM_ID, 42).FloatRecord(0, 1, 0.5f);
    CProgram single(container, "Data(Test)", 1000, "", 0);
    // An unknown parameter is no reason to refuse the stream; the caller learns of it through
    // HasParametersMissing.
    ASSERT_TRUE(ReadStream(single, moduleData.bytes));
    EXPECT_TRUE(single.HasParametersMissing());
    // Here 255, 252, 24 are the low three bytes of -1000, the negative of the number given to the
    // constructor.
    EXPECT_NE(CurrentLog(*env).find("CProgram::ReadFromStream(Old, m_pParamContainer) Param not found: i=0, "
                                    "paramId=42, contId=255, 252, 24\n"),
              std::string::npos);
}

TEST_F(ProgramTest, ThousandsOfUnknownEntriesLogTwoLines)
{
    CParamContainerMgr& mgr = *env->GetParamContainerMgr();
    // The first unknown entry gets a full line and the rest share one summary, so the last number
    // is kUnknown - 1 = 4999.
    constexpr int kUnknown = 5000;
    StreamBuilder stream;
    stream.Header("Flood", kUnknown + 1);
    for (int i = 0; i < kUnknown; ++i)
        stream.TagInt(SERID_PARAM_CONT_ID, 999).TagInt(SERID_PARAM_ID, i).FloatRecord(0.0f, 1.0f, 0.5f);
    // The one known entry stands last, so its value proves that reading went on through the flood.
    stream.TagInt(SERID_PARAM_CONT_ID, kContainerId).TagInt(SERID_PARAM_ID, 3).FloatRecord(0.0f, 1.0f, 0.75f);
    CProgram program(&mgr, 300, "Flood", 0, PAR_STORE_PROGRAM);
    // Remembers the log length so that just the text added by this read is counted.
    const std::size_t before = CurrentLog(*env).size();
    ASSERT_TRUE(ReadStream(program, stream.bytes));
    EXPECT_TRUE(program.HasParametersMissing());
    program.WriteParameterValues();
    EXPECT_EQ(level->GetValue(), 0.75f);

    const std::string added = CurrentLog(*env).substr(before);
    std::size_t lines = 0;
    // Counts occurrences by searching again from one character past the previous hit.
    for (std::size_t at = added.find("Param not found"); at != std::string::npos;
         at = added.find("Param not found", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << added;
    EXPECT_NE(added.find("Param not found: i=0, paramId=0, contId=0, 3, 231\n"), std::string::npos);
    EXPECT_NE(added.find("CProgram::ReadFromStream(Flood) Param not found: 4999 more entries\n"),
              std::string::npos);
    EXPECT_LT(added.size(), 1000u);
}

TEST_F(ProgramTest, DamagedStreamsFailAndChangeNothing)
{
    CParameter* note = new CParameter(container, PAR_STORE_PROGRAM, 0, 6, "Note", std::string("..."));
    // A text parameter adds a record of variable length, so the cuts below also fall inside a
    // string.
    note->SetText("Warm", false);
    level->SetValue(0.25f);
    CProgram source(container, "Data(Test)", 1000, "Pad", 0);
    source.ReadParameterValues();
    const Bytes valid = source.WriteToStreamBytes(CProgram::kWriteAll);
    // Both parameters now differ from what the source program holds, so a stream applied in part
    // would show up in the checks after the loops.
    level->SetValue(0.6f);
    note->SetText("Cold", false);

    // Cuts at each length short of the whole, including the empty stream. Even losing part of the
    // final end tag must fail.
    for (std::size_t size = 0; size < valid.size(); ++size)
    {
        CProgram program(container, "Data(Test)", 1000, "", 0);
        EXPECT_FALSE(ReadStream(program, Bytes(valid.begin(), valid.begin() + size))) << size;
    }
    // Lengths that lie, an end tag inside a record, a text without its terminator.
    const StreamBuilder damaged[] = {
        StreamBuilder()
            .Header("X", 1)
            .TagInt(SERID_DATA_ID, 0)
            .TagInt(SERID_PARAM_ID, 6)
            .Int(SERID_TEXT)
            .Int(-1),
        StreamBuilder()
            .Header("X", 1)
            .TagInt(SERID_DATA_ID, 0)
            .TagInt(SERID_PARAM_ID, 6)
            .Int(SERID_TEXT)
            .Int(0x7FFFFFFF),
        StreamBuilder()
            .Header("X", 1)
            .TagInt(SERID_DATA_ID, 0)
            .TagInt(SERID_PARAM_ID, 3)
            .Int(0x00030099)
            .Int(-5),
        StreamBuilder().Header("X", 1).TagInt(SERID_DATA_ID, 0).TagInt(SERID_PARAM_ID, 3).Int(SERID_EOF),
        StreamBuilder()
            .Header("X", 2)
            .TagInt(SERID_DATA_ID, 0)
            .TagInt(SERID_PARAM_ID, 3)
            .FloatRecord(0, 1, 0.1f),
        StreamBuilder().TagInt(SERID_PROGRAM, 400).Int(SERID_PROGRAM_NAME).Int(-24),
    };
    // 0x00030099 has the form of the name tag 0x00030003, so a length follows and -5 must be
    // refused although no text parameter is being read. The fifth stream announces two entries but
    // carries one, and the last gives the name itself a negative length.
    for (const StreamBuilder& stream : damaged)
    {
        CProgram program(container, "Data(Test)", 1000, "", 0);
        EXPECT_FALSE(ReadStream(program, stream.bytes));
    }
    EXPECT_EQ(level->GetValue(), 0.6f);
    EXPECT_EQ(note->GetText(), "Cold");

    // In contrast to a false length, a missing terminator is accepted: the length says where the
    // text ends, so "Open" comes back whole.
    StreamBuilder unterminated;
    unterminated.Header("X", 1)
        .TagInt(SERID_DATA_ID, 0)
        .TagInt(SERID_PARAM_ID, 6)
        .TagBytes(SERID_TEXT, "Open");
    unterminated.Int(SERID_PARAM_END);
    CProgram program(container, "Data(Test)", 1000, "", 0);
    ASSERT_TRUE(ReadStream(program, unterminated.bytes));
    program.WriteParameterValues();
    EXPECT_EQ(note->GetText(), "Open");

    // Blobs of older versions and data of another format are refused.
    Bytes blob = source.WriteToBuffer();
    // Changes the low byte of the blob's own version from 0x90 to 0x2C, turning 0x0190 into
    // 0x012C. The stream inside still says 400, so the refusal rests on the outer header.
    blob[4] = 0x2C; // 300
    EXPECT_FALSE(program.ReadFromBuffer(blob.data(), blob.size()));
    // The bytes are valid, but the format name differs from the one given to the program, and that
    // alone is enough to refuse them.
    EXPECT_FALSE(program.ReadFromDataObject({"Data(Other)", source.WriteToBuffer()}));
    EXPECT_TRUE(program.ReadFromDataObject(source.CreateDataObject()));
}

TEST_F(ProgramTest, ModeOneLeavesSwitchedOffParametersOut)
{
    // The default 0.2 and the current 0.8 differ, so the value read back tells whether the entry
    // was in the stream.
    CParameter* off = new CParameter(container, PAR_STORE_PROGRAM, 0, 4, "Off", 0.2f);
    off->SetValue(0.8f);
    off->SetEnabled(false);
    CProgram program(&*env->GetParamContainerMgr(), 300, "P", 0, PAR_STORE_PROGRAM);
    program.ReadParameterValues();
    CProgram read(&*env->GetParamContainerMgr(), 300, "", 0, PAR_STORE_PROGRAM);
    ASSERT_TRUE(ReadStream(read, program.WriteToStreamBytes(CProgram::kWriteEnabled)));
    // Without an entry the value falls back to the parameter's default. A program on the manager
    // is indexed by storage index, one on a single container by container index.
    EXPECT_EQ(read.GetValue(off->GetStorageIndex())->GetValue(), 0.2f);
    EXPECT_EQ(read.GetValue(level->GetStorageIndex())->GetValue(), 0.5f);
    // Reads into the same program again: a new stream replaces the defaults left by the previous
    // one.
    ASSERT_TRUE(ReadStream(read, program.WriteToStreamBytes(CProgram::kWriteAll)));
    EXPECT_EQ(read.GetValue(off->GetStorageIndex())->GetValue(), 0.8f);
}

TEST_F(ProgramTest, ParameterSetsFindEntriesByGroupAndId)
{
    TestContainer* other = new TestContainer(env.get(), 78);
    // Has the same id 3 as Level, so the group id is what keeps the two entries apart.
    CParameter* depth = new CParameter(other, PAR_STORE_PROGRAM, 0, 3, "Depth", 0.1f);
    CParameterSet set(env.get());
    set.AddParamContainer("Fifteen chars 1", container); // the longest group id
    set.AddParamContainer("Echo", other);
    set.AddParamContainer("Sixteen chars 12", other); // too long: never added
    set.AddParameter("Echo", level);                  // "Echo|3" is Depth's key: unchanged
    // One entry from each accepted container; the overlong group id and the key already taken add
    // nothing.
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.FindParameter("Echo", 3), depth);
    EXPECT_EQ(set.GetGroupId(1), "Echo");
    // An index past the end gives an empty string rather than an error.
    EXPECT_EQ(set.GetGroupId(9), "");
    EXPECT_EQ(set.IndexOf(level), 0);

    // Two different values, so entries matched to the wrong group would come back swapped.
    level->SetValue(0.3f);
    depth->SetValue(0.7f);
    CProgram program(&set, "Data(Set)", 1000, "S", 0);
    program.ReadParameterValues();
    const Bytes bytes = program.WriteToStreamBytes(CProgram::kWriteAll);
    level->SetValue(0.0f);
    depth->SetValue(0.0f);
    CProgram read(&set, "Data(Set)", 1000, "", 0);
    ASSERT_TRUE(ReadStream(read, bytes));
    EXPECT_FALSE(read.HasParametersMissing()) << "a 15-character group id comes back whole";
    read.WriteParameterValues();
    EXPECT_EQ(level->GetValue(), 0.3f);
    EXPECT_EQ(depth->GetValue(), 0.7f);
}

TEST(StreamableTest, BytesOfAnObject)
{
    unsigned char one[CStreamable::kExtendedSize];
    CStreamable::EncodeExtended(1.0, one);
    // The number is an 80-bit extended float, high byte first: 0x3FFF is the exponent bias, hence
    // 2 to the power 0, and 0x80 is the explicit leading 1 of the mantissa.
    EXPECT_EQ(Bytes(one, one + 10), Bytes({0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}));

    TestObject object;
    object.count = 7;
    object.level = 0.5f;
    wxMemoryOutputStream out;
    object.WriteToStream(out);
    Bytes bytes(static_cast<std::size_t>(out.GetLength()));
    out.CopyTo(bytes.data(), bytes.size());
    // The version and the integer are little-endian while the extended float is big-endian; 0.5
    // has the exponent 0x3FFE, one below that of 1.0.
    EXPECT_EQ(bytes, Bytes({2, 0, 0, 0, 7, 0, 0, 0, 0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}));

    // Bytes that end early read as zeros and leave the object usable.
    TestObject read;
    // Six bytes hold the version and half of the integer. The half contains the 7, yet count
    // becomes 0, so a value cut in the middle is dropped as a whole.
    wxMemoryInputStream in(bytes.data(), 6);
    read.ReadFromStream(in);
    EXPECT_TRUE(read.WasReadShort());
    EXPECT_EQ(read.count, 0);
    EXPECT_EQ(read.level, 0.0f);
    // An extended number beyond any float reads as an infinity.
    const Bytes huge = {2, 0, 0, 0, 1, 0, 0, 0, 0x7F, 0xF0, 0x80, 0, 0, 0, 0, 0, 0, 0};
    wxMemoryInputStream hugeIn(huge.data(), huge.size());
    // Reuses the object after the short read. The exponent 0x7FF0 is 16369 above the bias, while a
    // float ends just below 2 to the power 128.
    read.ReadFromStream(hugeIn);
    EXPECT_TRUE(std::isinf(read.level));
}

TEST_F(ProgramTest, StreamableParametersCarryTheirObject)
{
    TestObject object;
    CParameter* curve = new CParameter(container, PAR_STORE_PROGRAM, 0, 100, "Curve", &object);
    object.count = 9;
    CProgram program(container, "Data(Test)", 1000, "C", 0);
    program.ReadParameterValues();
    // The program keeps the object's own stream as raw bytes: version 4, integer 4, extended float
    // 10.
    EXPECT_EQ(program.GetValue(curve->GetContainerIndex())->GetData().size(), 18u);
    const Bytes bytes = program.WriteToStreamBytes(CProgram::kWriteAll);

    // Changed after the capture, so the 9 below can come only from the bytes in the stream.
    object.count = 1;
    CProgram read(container, "Data(Test)", 1000, "", 0);
    ASSERT_TRUE(ReadStream(read, bytes));
    read.WriteParameterValues();
    EXPECT_EQ(object.count, 9);
    EXPECT_FALSE(read.HasValuesRejected());

    // Data of a newer version than the object's is applied as far as it goes and reported.
    Bytes newer = bytes;
    // The object's 18 bytes are followed by the 4-byte end tag, so counting back 22 finds the low
    // byte of the object's version.
    const std::size_t version = newer.size() - 4 - 18;
    newer[version] = 3;
    // The read succeeds in spite of the newer version; the rejection is checked after
    // WriteParameterValues, which hands the bytes to the object.
    ASSERT_TRUE(ReadStream(read, newer));
    read.WriteParameterValues();
    EXPECT_TRUE(read.HasValuesRejected());
    EXPECT_NE(CurrentLog(*env).find(
                  "CParameter(Curve)->GetStreamablePtr()->ReadFromStream(): version incompatible"),
              std::string::npos);

    // A program without the object's bytes resets it.
    CProgram empty(container, "Data(Test)", 1000, "", 0);
    empty.WriteParameterValues();
    // Exactly one reset also shows that the two earlier writes, including the one with the newer
    // version, did not reset the object.
    EXPECT_EQ(object.resets, 1);
}

TEST_F(ProgramTest, ModuleDataThroughTheClipboard)
{
    // The cast holds because the test environment runs with the headless interface, whose
    // clipboard can be switched off.
    auto& ui = static_cast<vmHeadlessUi&>(env->GetUi());
    level->SetValue(0.4f);
    CProgram copy(container, "Data(Test)", 1000, "Clip", 0);
    copy.ReadParameterValues();
    ASSERT_TRUE(copy.CopyToClipboard());
    // Moves the parameter away from the copied 0.4, so the later check proves that the paste
    // restored it.
    level->SetValue(0.1f);

    CProgram otherFormat(container, "Data(Other)", 1000, "", 0);
    // The clipboard holds data under another format name. The failed attempt leaves it there for
    // the matching paste that follows.
    EXPECT_FALSE(otherFormat.PasteFromClipboard());
    CProgram paste(container, "Data(Test)", 1000, "", 0);
    ASSERT_TRUE(paste.PasteFromClipboard());
    paste.WriteParameterValues();
    EXPECT_EQ(level->GetValue(), 0.4f);
    ui.SetClipboardAvailable(false);
    // The same program pasted successfully a moment ago, so this failure comes from the
    // unavailable clipboard and not from its content.
    EXPECT_FALSE(paste.PasteFromClipboard());
}
