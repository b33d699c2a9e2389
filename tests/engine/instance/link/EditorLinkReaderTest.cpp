/*
 * Round-trip and refusal tests for the byte stream between the plug-in and its editor process. A
 * writer frames records into a pending buffer, a test copies or cuts those bytes and feeds them to
 * a reader, and the records that come out are compared or their payload fields read back. Valid
 * streams are generated from the layout strings in the kKinds table, so a new kind is covered once
 * its field letters are known here. Both ends are built with the same LinkTestEngine identity, and
 * a stream has to begin with a Hello as sequence 1, with later records counting up by one. A
 * reader that meets a fault stays broken, so tests drain it first and then ask IsBroken.
 */
#include "engine/core/params/CParameter.h"
#include "engine/instance/link/CEditorLinkPayload.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "support/AllocationCounter.h"
#include "support/LinkTestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

using editorlink::EKind;

namespace
{
using Bytes = std::vector<std::uint8_t>;

using testsupport::LinkTestEngine;

// Copies the unsent bytes, so the result stays usable after the writer has changed or, as in
// EveryKind, gone out of scope.
Bytes Pending(const CEditorLinkWriter& writer)
{
    return Bytes(writer.GetPending(), writer.GetPending() + writer.GetPendingSize());
}

// Builds a header by hand for records the writer would not produce, such as an unknown kind,
// nonzero flags, a wrong sequence or a length with no payload behind it. The payload, if wanted,
// is appended by the caller.
void AppendRawHeader(Bytes& bytes, std::uint16_t kind, std::uint16_t flags, std::uint32_t length,
                     std::uint32_t sequence)
{
    // Widening all four to 64 bits lets one loop write them, lowest byte first. The sizes add up
    // to 12 bytes; kind 19 goes out as 13 00 in hex, a length of 8 as 08 00 00 00.
    const std::uint64_t fields[] = {kind, flags, length, sequence};
    const int sizes[] = {2, 2, 4, 4};
    for (int field = 0; field < 4; ++field)
        for (int i = 0; i < sizes[field]; ++i)
            bytes.push_back(static_cast<std::uint8_t>(fields[field] >> (8 * i)));
}

// A valid value for each field of a layout, varied by seed; a group is written twice.
void PutValidFields(CEditorLinkWriter& writer, const char* layout, int seed)
{
    // The values sit at or near the edge of what the reader accepts, so these streams also prove
    // the upper limits: with seed 0, 'n' and 'v' give 127, 'p' gives 31 and 'H' gives 91, while
    // the malformed cases below use 128, 32 and 92.
    for (const char* field = layout; *field != '\0'; ++field)
        switch (*field)
        {
        case 'b':
            writer.PutU8(static_cast<std::uint8_t>(200 + seed));
            break;
        case 'B':
        case 'm':
            writer.PutU8(static_cast<std::uint8_t>(seed & 1));
            break;
        case 'n':
        case 'v':
            writer.PutU8(static_cast<std::uint8_t>(127 - seed));
            break;
        case 'r':
            writer.PutU8(static_cast<std::uint8_t>(1 + (seed & 1)));
            break;
        case 'h':
            writer.PutI16(static_cast<std::int16_t>(-300 - seed));
            break;
        case 'i':
            // Needs more than 16 bits and is negative, so a field cut short or read without its
            // sign would not match.
            writer.PutI32(-70000 - seed);
            break;
        case 'u':
            writer.PutU32(0xFEDCBA98u - static_cast<std::uint32_t>(seed));
            break;
        case 'x':
            // The eight bytes all differ, so a swapped or dropped byte changes the value.
            writer.PutU64(0x0123456789ABCDEFull + static_cast<std::uint64_t>(seed));
            break;
        case 'f':
            writer.PutF32(-0.25f * static_cast<float>(seed));
            break;
        case 'd':
            writer.PutF64(120.5 + seed);
            break;
        case 'p':
            writer.PutI32(31 - seed);
            break;
        case 'H':
            writer.PutI32(91 - seed);
            break;
        case 'c':
            // Even seeds take the learn marker and odd ones 135, one below the controller number
            // that the malformed cases expect to be refused.
            writer.PutI32(seed % 2 == 0 ? PAR_MIDI_LEARN : 135);
            break;
        case 't':
            // Length and letter both follow the seed: seed 2 gives seven times 'c'. Neighbouring
            // entries of a group therefore differ in size as well as in content.
            writer.PutBytes(std::string(5 + seed, static_cast<char>('a' + seed)));
            break;
        case '[':
        {
            // Takes the first closing bracket, so a group must be closed and cannot hold another
            // group.
            const char* end = std::strchr(field, ']');
            const std::string group(field + 1, end);
            // The count goes ahead of the entries and must match the two calls below, or the
            // reader would find bytes missing or left over. The second entry uses seed + 1, so
            // swapped entries show.
            writer.PutU32(2);
            PutValidFields(writer, group.c_str(), seed);
            PutValidFields(writer, group.c_str(), seed + 1);
            // Leaves the pointer on the bracket; the loop's own increment then steps past it to
            // the next field.
            field = end;
            break;
        }
        default:
            // A letter without a case here fails the test instead of leaving a gap in the payload.
            // FAIL returns from this function, which is why it has to return void.
            FAIL() << "field " << *field;
        }
}

// A Hello, then one valid record of every kind the direction carries. largeFields: the chunks and module
// streams hold 200,000 bytes, past the size at which the reader compacts its buffer.
Bytes EveryKind(editorlink::EDirection direction, int& recordCount, bool largeFields = true)
{
    // WriteHello takes care of the Hello, so the loop starts at kind 2; kind 0 is not a valid
    // kind. The directions are bits, so a kind that travels both ways, such as Values, lands in
    // both streams.
    CEditorLinkWriter writer(LinkTestEngine());
    writer.WriteHello(4242);
    recordCount = 1;
    for (int kind = 2; kind < editorlink::kKindCount; ++kind)
        if ((editorlink::kKinds[kind].directions & direction) != 0)
        {
            const char* layout = editorlink::kKinds[kind].layout;
            writer.Begin(static_cast<EKind>(kind));
            if (largeFields && (kind == 13 || kind == 15))
            {
                // The last letter of the layout is left off and its text written by hand with
                // 200,000 bytes, so these two kinds must end in a text field. The numbers are
                // fixed here and have to follow the table if its kinds are renumbered.
                PutValidFields(writer, std::string(layout, std::strlen(layout) - 1).c_str(), kind % 5);
                writer.PutBytes(std::string(200000, 'c'));
            }
            else
                PutValidFields(writer, layout, kind % 5);
            // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
            // that returns a value. End gives false if the record was over its kind's limit.
            EXPECT_TRUE(writer.End()) << editorlink::kKinds[kind].name;
            ++recordCount;
        }
    return Pending(writer);
}

// Next returns false both when the bytes fed so far hold no further whole record and when the link
// is broken, so an empty or short result says nothing about errors. Callers check IsBroken or
// GetError for that.
std::vector<EditorLinkRecord> ReadAll(CEditorLinkReader& reader)
{
    std::vector<EditorLinkRecord> records;
    EditorLinkRecord record;
    while (reader.Next(record))
        records.push_back(record);
    return records;
}

// The size check has to come first, since the loop indexes both vectors by the same i. When it
// fails, only this helper returns and the calling test goes on.
void ExpectSameRecords(const std::vector<EditorLinkRecord>& actual,
                       const std::vector<EditorLinkRecord>& expected, const char* how)
{
    ASSERT_EQ(actual.size(), expected.size()) << how;
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ(actual[i].kind, expected[i].kind) << how << ", record " << i;
        // Compared with the position and not with the expected record, so a numbering fault common
        // to both readings is caught too. The Hello at index 0 has sequence 1.
        EXPECT_EQ(actual[i].sequence, i + 1) << how;
        EXPECT_EQ(actual[i].payload, expected[i].payload) << how << ", record " << i;
    }
}
} // namespace

// Every kind, in both directions, reads back the same whole, one byte at a time and in random cuts; the
// fields read back as written.
TEST(EditorLinkReaderTest, RecordsSplitAtEveryByteReadTheSame)
{
    for (editorlink::EDirection direction : {editorlink::kToEditor, editorlink::kToPlugIn})
    {
        int recordCount = 0;
        const Bytes stream = EveryKind(direction, recordCount);

        CEditorLinkReader whole(direction, LinkTestEngine());
        whole.Feed(stream.data(), stream.size());
        const std::vector<EditorLinkRecord> expected = ReadAll(whole);
        ASSERT_FALSE(whole.IsBroken()) << whole.GetError();
        ASSERT_EQ(static_cast<int>(expected.size()), recordCount);
        // The number given to WriteHello in EveryKind travels inside the Hello record.
        EXPECT_EQ(whole.GetPeerProcessId(), 4242u);

        CEditorLinkReader byBytes(direction, LinkTestEngine());
        std::vector<EditorLinkRecord> records;
        for (std::uint8_t byte : stream)
        {
            // The byte is a loop variable that is overwritten on the next turn, so the records
            // come out right only if the reader keeps its own copy of what it is fed.
            byBytes.Feed(&byte, 1);
            for (EditorLinkRecord& record : ReadAll(byBytes))
                records.push_back(std::move(record));
        }
        ExpectSameRecords(records, expected, "one byte at a time");

        // A fixed seed gives the same cuts on each run, so a failure can be repeated.
        std::mt19937 random(17);
        CEditorLinkReader byCuts(direction, LinkTestEngine());
        records.clear();
        for (std::size_t at = 0; at < stream.size();)
        {
            // Pieces of 1 to 40000 bytes, the last one trimmed to what is left. A field of 200,000
            // bytes therefore spans at least five pieces, while a single piece can also hold
            // several small records.
            const std::size_t cut = std::min<std::size_t>(random() % 40000 + 1, stream.size() - at);
            byCuts.Feed(stream.data() + at, cut);
            at += cut;
            for (EditorLinkRecord& record : ReadAll(byCuts))
                records.push_back(std::move(record));
        }
        // The stream stops exactly at the end of a record here, so ending it is no error; compare
        // the stream that is one byte short in a later test.
        byCuts.FeedEnd();
        EXPECT_FALSE(byCuts.IsBroken()) << byCuts.GetError();
        ExpectSameRecords(records, expected, "random cuts");
    }

    // The fields of one record as the ends read them.
    CEditorLinkWriter writer(LinkTestEngine());
    // Without it the reader would refuse the next record, as the first one must be a Hello. It
    // also makes HostTime the record at index 1.
    writer.WriteHello(1);
    writer.Begin(EKind::kHostTime);
    // The fields must be written in the layout's order. 4 + 8 + 4 + 4 + 4 bytes make a payload of
    // 24, and both floating-point values are exact in binary, so they can be compared with plain
    // equality.
    writer.PutF32(48000.0f);
    writer.PutF64(93.25);
    writer.PutI32(-7);
    writer.PutI32(8);
    writer.PutU32(0x80000001u);
    ASSERT_TRUE(writer.End());
    CEditorLinkReader reader(editorlink::kToEditor, LinkTestEngine());
    reader.Feed(writer.GetPending(), writer.GetPendingSize());
    const std::vector<EditorLinkRecord> records = ReadAll(reader);
    ASSERT_EQ(records.size(), 2u);
    CEditorLinkPayload in(records[1].payload);
    EXPECT_EQ(in.F32(), 48000.0f);
    EXPECT_EQ(in.F64(), 93.25);
    EXPECT_EQ(in.I32(), -7);
    EXPECT_EQ(in.I32(), 8);
    EXPECT_EQ(in.U32(), 0x80000001u);
    EXPECT_EQ(in.GetRemaining(), 0u);
    // The previous line shows that nothing is left, so this read starts at the very end of the
    // payload and has to give 0 without touching memory behind it.
    EXPECT_EQ(in.U32(), 0u) << "a read past the payload gives 0";
}

// Every check of a record ends the link at the faulty record, names the record and what failed, and nothing
// is handed out after it, not even the valid record that follows.
TEST(EditorLinkReaderTest, MalformedRecordsEndTheLinkAndNameWhy)
{
    using Build = std::function<void(CEditorLinkWriter & writer, Bytes & raw)>;
    // Build receives both a writer, for records with proper framing and faulty contents, and a raw
    // buffer, for headers the writer cannot be made to send. The raw bytes are placed after the
    // writer's. The expected text only needs to occur somewhere in the reader's error.
    struct Case
    {
        const char* what;
        editorlink::EDirection incoming;
        bool helloFirst;
        Build build;
        const char* expected;
    };
    // Wraps the field writes of one case in Begin and End. Both arguments are captured by value
    // because the returned function is stored in the table and runs later.
    const auto field = [](EKind kind, std::function<void(CEditorLinkWriter&)> put)
    {
        return [kind, put](CEditorLinkWriter& writer, Bytes&)
        {
            writer.Begin(kind);
            put(writer);
            writer.End();
        };
    };
    // Writes the Hello field by field so that a single one can be wrong, which WriteHello does not
    // allow. Six values of 4 bytes give the 24 bytes named in the first expected message.
    const auto hello = [](std::uint32_t magic, std::uint32_t version, editorlink::EngineIdentity engine)
    {
        return [=](CEditorLinkWriter& writer, Bytes&)
        {
            writer.Begin(EKind::kHello);
            for (std::uint32_t value :
                 {magic, version, engine.plugInVersion, engine.slotCount, engine.layoutHash, 9u})
                writer.PutU32(value);
            writer.End();
        };
    };
    // Each of the three identities differs from the test engine in a single field, so each
    // comparison in the reader is tested alone: the flipped bit always changes the hash, and the
    // slot count goes from 4 to 5.
    editorlink::EngineIdentity otherHash = LinkTestEngine();
    otherHash.layoutHash ^= 1;
    editorlink::EngineIdentity otherSlots = LinkTestEngine();
    otherSlots.slotCount += 1;
    editorlink::EngineIdentity otherVersion = LinkTestEngine();
    otherVersion.plugInVersion += 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const auto toPlugIn = editorlink::kToPlugIn;
    const auto toEditor = editorlink::kToEditor;

    // Cases that fault the Hello or leave it out have helloFirst false; the others start with a
    // good Hello, so their faulty record is due as sequence 2 unless the sequence itself is the
    // fault.
    const Case cases[] = {
        {"bad magic", toPlugIn, false, hello(0x4C454D57u, 1, LinkTestEngine()),
         "Hello of 24 bytes: not a Virmol"},
        {"another protocol", toPlugIn, false, hello(editorlink::kMagic, 2, LinkTestEngine()),
         "protocol version 2"},
        {"another layout", toPlugIn, false, hello(editorlink::kMagic, 1, otherHash),
         "the editor process's engine differs from the plug-in's"},
        {"another slot count", toEditor, false, hello(editorlink::kMagic, 1, otherSlots),
         "the plug-in's engine differs from the editor process's"},
        {"another plug-in version", toPlugIn, false, hello(editorlink::kMagic, 1, otherVersion),
         "engine differs"},
        {"first record not a Hello", toPlugIn, false,
         field(EKind::kNote,
               [](CEditorLinkWriter& w)
               {
                   // All three values are valid for a note, so only its place as the first record
                   // can be refused.
                   w.PutU8(1);
                   w.PutU8(60);
                   w.PutU8(100);
               }),
         "Note of 3 bytes: the first record is not a Hello"},
        {"second Hello", toPlugIn, true, [](CEditorLinkWriter& w, Bytes&) { w.WriteHello(5); },
         "a second Hello"},
        {"unknown kind", toPlugIn, true,
         [](CEditorLinkWriter&, Bytes& raw) { AppendRawHeader(raw, 99, 0, 0, 2); },
         "kind 99 of 0 bytes: unknown kind"},
        {"kind 0", toPlugIn, true, [](CEditorLinkWriter&, Bytes& raw) { AppendRawHeader(raw, 0, 0, 0, 2); },
         "kind 0 of 0 bytes: unknown kind"},
        {"wrong direction", toPlugIn, true, field(EKind::kQuit, [](CEditorLinkWriter&) {}),
         "Quit of 0 bytes: sent the wrong way"},
        {"wrong direction back", toEditor, true,
         field(EKind::kEndEdit, [](CEditorLinkWriter& w) { w.PutI32(0); }),
         "EndEdit of 4 bytes: sent the wrong way"},
        {"flags", toEditor, true, [](CEditorLinkWriter&, Bytes& raw) { AppendRawHeader(raw, 4, 1, 0, 2); },
         "CloseEditor of 0 bytes: flags 1, not 0"},
        {"fixed kind longer", toPlugIn, true,
         [](CEditorLinkWriter&, Bytes& raw)
         {
             // Made by hand because the writer's End drops a record over its limit. The 8 bytes
             // appended next make the payload complete, so the complaint can only be about the
             // length.
             AppendRawHeader(raw, 19, 0, 8, 2);
             raw.resize(raw.size() + 8);
         },
         "EndEdit of 8 bytes: longer than the kind's limit of 4 bytes"},
        {"fixed kind shorter", toPlugIn, true,
         field(EKind::kAutomate, [](CEditorLinkWriter& w) { w.PutI32(0); }),
         "Automate of 4 bytes: the payload ends inside its fields"},
        {"batch over the slot count", toEditor, true,
         [](CEditorLinkWriter&, Bytes& raw) { AppendRawHeader(raw, 7, 0, 8 + 5 * 13, 2); },
         "Values of 73 bytes: longer than the kind's limit of 60 bytes"},
        {"count over the slot count", toEditor, true,
         field(EKind::kValues,
               [](CEditorLinkWriter& w)
               {
                   // This payload has only 8 bytes, under the limit of 60 (8 + 4 * 13 for four
                   // slots), so it passes the length check and the count itself must be refused.
                   w.PutU32(0);
                   w.PutU32(5);
               }),
         "a count of 5 over the slot count 4"},
        {"count and length disagree", toPlugIn, true,
         field(EKind::kValues,
               [](CEditorLinkWriter& w)
               {
                   // An entry takes 4 + 4 + 4 + 1 = 13 bytes. A count of 3 is within the slot
                   // count but needs 39 bytes, and the two entries written below supply 26.
                   w.PutU32(0);
                   w.PutU32(3);
                   for (int i = 0; i < 2; ++i)
                   {
                       w.PutI32(1);
                       w.PutI32(2);
                       w.PutF32(0.5f);
                       w.PutU8(0);
                   }
               }),
         "a count of 3 needs 39 bytes, 26 left"},
        {"bytes after the fields", toPlugIn, true,
         field(EKind::kValues,
               [](CEditorLinkWriter& w)
               {
                   // A count of 0 is valid and needs no entries, which leaves the ninth byte as
                   // the only fault.
                   w.PutU32(0);
                   w.PutU32(0);
                   w.PutU8(0);
               }),
         "1 bytes after the last field"},
        {"text past the payload", toPlugIn, true,
         field(EKind::kText,
               [](CEditorLinkWriter& w)
               {
                   // The fixed fields take 13 bytes, then a text length of 100 is claimed where
                   // only the 4 bytes of the next field remain, 21 in all.
                   w.PutU32(0);
                   w.PutI32(1);
                   w.PutI32(2);
                   w.PutU8(0);
                   w.PutU32(100);
                   w.PutU32(0);
               }),
         "Text of 21 bytes: a text runs past the payload"},
        {"value not a number", toPlugIn, true,
         field(EKind::kValues,
               [=](CEditorLinkWriter& w)
               {
                   // A single complete entry, so its size and count pass and the check reaches the
                   // value.
                   w.PutU32(0);
                   w.PutU32(1);
                   w.PutI32(1);
                   w.PutI32(2);
                   w.PutF32(nan);
                   w.PutU8(0);
               }),
         "a value that is not finite"},
        {"tempo infinite", toEditor, true,
         field(EKind::kHostTime,
               [=](CEditorLinkWriter& w)
               {
                   // The infinity stands in the 8-byte field, so the finite check is shown for
                   // doubles as well as for the 4-byte value of the case before.
                   w.PutF32(44100.0f);
                   w.PutF64(infinity);
                   w.PutI32(4);
                   w.PutI32(4);
                   w.PutU32(0);
               }),
         "HostTime of 24 bytes: a value that is not finite"},
        {"change flags", toPlugIn, true,
         field(EKind::kValues,
               [](CEditorLinkWriter& w)
               {
                   // Only the last byte of the entry is wrong: 0 and 1 are accepted there, as the
                   // valid streams show.
                   w.PutU32(0);
                   w.PutU32(1);
                   w.PutI32(1);
                   w.PutI32(2);
                   w.PutF32(0.0f);
                   w.PutU8(2);
               }),
         "change flags 2"},
        {"note 128", toPlugIn, true,
         field(EKind::kNote,
               [](CEditorLinkWriter& w)
               {
                   // Byte order is on, note, velocity. 128 is the first number past the range, and
                   // the two neighbours are valid, so the message must name the note.
                   w.PutU8(1);
                   w.PutU8(128);
                   w.PutU8(100);
               }),
         "note 128"},
        {"velocity 128", toPlugIn, true,
         field(EKind::kNote,
               [](CEditorLinkWriter& w)
               {
                   w.PutU8(0);
                   w.PutU8(60);
                   w.PutU8(128);
               }),
         "velocity 128"},
        {"on is neither", toPlugIn, true,
         field(EKind::kNote,
               [](CEditorLinkWriter& w)
               {
                   w.PutU8(2);
                   w.PutU8(60);
                   w.PutU8(1);
               }),
         "a yes/no field holds 2"},
        {"MIDI request 3", toPlugIn, true,
         field(EKind::kMidiRequest,
               [](CEditorLinkWriter& w)
               {
                   // The valid streams use requests 1 and 2, so 3 is the first one above them.
                   w.PutI32(1);
                   w.PutI32(2);
                   w.PutU8(3);
               }),
         "MIDI request 3"},
        {"program 32", toPlugIn, true,
         field(EKind::kProgramName,
               [](CEditorLinkWriter& w)
               {
                   w.PutI32(32);
                   w.PutBytes("x");
               }),
         "program index 32"},
        {"program -1", toEditor, true,
         field(EKind::kBank,
               [](CEditorLinkWriter& w)
               {
                   // The low end of the same range as the case above; a check against the upper
                   // bound alone on a signed number would let it through.
                   w.PutI32(-1);
                   w.PutBytes("");
               }),
         "program index -1"},
        {"host index past the last", toPlugIn, true,
         field(EKind::kBeginEdit, [](CEditorLinkWriter& w) { w.PutI32(92); }), "host parameter index 92"},
        {"controller 136", toEditor, true,
         field(EKind::kMidiState,
               [](CEditorLinkWriter& w)
               {
                   // One entry of three 4-byte numbers after the count; the third is one past 135,
                   // the highest controller the valid streams carry.
                   w.PutU32(1);
                   w.PutI32(1);
                   w.PutI32(2);
                   w.PutI32(136);
               }),
         "MIDI controller 136"},
        {"sequence gap", toPlugIn, true,
         [](CEditorLinkWriter&, Bytes& raw)
         {
             // The four zero bytes are a valid host index 0, so the jump from sequence 1 to 3 is
             // the only fault. The next case repeats the Hello's number the same way.
             AppendRawHeader(raw, 19, 0, 4, 3);
             raw.resize(raw.size() + 4);
         },
         "sequence 3 where 2 was due"},
        {"sequence repeated", toPlugIn, true,
         [](CEditorLinkWriter&, Bytes& raw)
         {
             AppendRawHeader(raw, 19, 0, 4, 1);
             raw.resize(raw.size() + 4);
         },
         "sequence 1 where 2 was due"},
    };
    for (const Case& c : cases)
    {
        CEditorLinkWriter writer(LinkTestEngine());
        if (c.helloFirst)
            writer.WriteHello(1);
        Bytes raw;
        c.build(writer, raw);
        Bytes stream = Pending(writer);
        stream.insert(stream.end(), raw.begin(), raw.end());
        // A valid record after the faulty one must not come out.
        CEditorLinkWriter after(LinkTestEngine());
        // The Hello is needed only so that the Values record gets sequence 2; it is cut off again
        // below by skipping its header and its 24 payload bytes.
        after.WriteHello(1);
        after.Begin(EKind::kValues);
        after.PutU32(0);
        after.PutU32(0);
        after.End();
        const Bytes tail = Pending(after);
        stream.insert(stream.end(), tail.begin() + editorlink::kHeaderSize + 24, tail.end());

        CEditorLinkReader reader(c.incoming, LinkTestEngine());
        reader.Feed(stream.data(), stream.size());
        const std::vector<EditorLinkRecord> records = ReadAll(reader);
        EXPECT_TRUE(reader.IsBroken()) << c.what;
        // The Hello comes out if the case started with a good one, and nothing after it: neither
        // the faulty record nor the valid one behind it.
        EXPECT_EQ(records.size(), c.helloFirst ? 1u : 0u) << c.what;
        EXPECT_NE(reader.GetError().find(c.expected), std::string::npos)
            << c.what << ": " << reader.GetError();
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(reader.GetError().rfind("editor link: ", 0), 0u) << c.what;
        // The uncut stream, Hello included, would be acceptable to a fresh reader. Nothing coming
        // out shows that a broken reader does not start over.
        reader.Feed(tail.data(), tail.size());
        EditorLinkRecord record;
        EXPECT_FALSE(reader.Next(record)) << c.what;
    }
}

// A length is refused from the header alone, before its payload arrives and before the reader keeps more than
// what it was fed; a link cut inside a record ends it as well.
TEST(EditorLinkReaderTest, ALengthOverTheLimitEndsTheLinkBeforeItsBytesArrive)
{
    struct Case
    {
        const char* what;
        std::uint16_t kind;
        std::uint32_t length;
    };
    // The added 5, 4 and 8 are the bytes the kind's limit allows beside the largest chunk, stream
    // or text, so the final + 1 is the smallest length that must be refused.
    const Case cases[] = {
        {"the largest length", 13, 0xFFFFFFFFu},
        {"a chunk one byte over", 13, editorlink::kMaxChunkBytes + 5 + 1},
        {"a module stream one byte over", 14, editorlink::kMaxStreamBytes + 4 + 1},
        {"a name one byte over", 11, editorlink::kMaxTextBytes + 8 + 1},
    };
    for (const Case& c : cases)
    {
        CEditorLinkWriter writer(LinkTestEngine());
        writer.WriteHello(1);
        Bytes stream = Pending(writer);
        // No payload follows. A reader that waited for it would report nothing and stay unbroken,
        // and the check below would fail.
        AppendRawHeader(stream, c.kind, 0, c.length, 2);

        CEditorLinkReader reader(editorlink::kToPlugIn, LinkTestEngine());
        testsupport::AllocationCounter allocations;
        reader.Feed(stream.data(), stream.size());
        const std::vector<EditorLinkRecord> records = ReadAll(reader);
        EXPECT_TRUE(reader.IsBroken()) << c.what;
        EXPECT_NE(reader.GetError().find("longer than the kind's limit"), std::string::npos)
            << reader.GetError();
        EXPECT_EQ(records.size(), 1u) << c.what;
        // The reader is fed just 48 bytes: a 12-byte header and 24 bytes for the Hello, then the
        // second header. An allocation of 4096 or more would have to come from the announced
        // length.
        EXPECT_LT(allocations.GetLargestSize(), 4096u)
            << c.what << ": the reader sized a buffer from the length";
    }

    int recordCount = 0;
    const Bytes stream = EveryKind(editorlink::kToPlugIn, recordCount);
    CEditorLinkReader reader(editorlink::kToPlugIn, LinkTestEngine());
    // With one byte held back, the last record stays inside the reader and the others come out.
    // This becomes an error only at FeedEnd, since until then the byte could still arrive.
    reader.Feed(stream.data(), stream.size() - 1);
    EXPECT_EQ(static_cast<int>(ReadAll(reader).size()), recordCount - 1);
    reader.FeedEnd();
    EXPECT_TRUE(reader.IsBroken());
    EXPECT_NE(reader.GetError().find("the link ended inside a record"), std::string::npos)
        << reader.GetError();
}

// The writer never sends what the other end would refuse: a record over its kind's limit is dropped whole and
// its sequence number goes to the next record.
TEST(EditorLinkReaderTest, AWriterDropsARecordOverItsLimit)
{
    CEditorLinkWriter writer(LinkTestEngine());
    writer.WriteHello(1);
    writer.Begin(EKind::kOpenFailed);
    // One byte over the limit and filled with 'x', so that it could be told from the accepted
    // record of 'y' if it got through.
    writer.PutBytes(std::string(editorlink::kMaxTextBytes + 1, 'x'));
    EXPECT_FALSE(writer.End());
    writer.Begin(EKind::kOpenFailed);
    writer.PutBytes(std::string(editorlink::kMaxTextBytes, 'y'));
    EXPECT_TRUE(writer.End());
    // The Hello is 1 and the dropped record used no number. Had it kept 2, the next record would
    // be 3 and the reader would break on the gap.
    EXPECT_EQ(writer.GetLastSequence(), 2u);

    CEditorLinkReader reader(editorlink::kToPlugIn, LinkTestEngine());
    reader.Feed(writer.GetPending(), writer.GetPendingSize());
    const std::vector<EditorLinkRecord> records = ReadAll(reader);
    EXPECT_FALSE(reader.IsBroken()) << reader.GetError();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(CEditorLinkPayload(records[1].payload).Bytes(), std::string(editorlink::kMaxTextBytes, 'y'));
}

// The fuzz target's seeds are a stream of every kind for each end, as the writer builds them; they must still
// read whole, so that the fuzzer starts from records that pass. With VIRMOL_WRITE_LINK_SEEDS naming a folder
// the test writes them there first (after a change of the format).
TEST(EditorLinkReaderTest, TheFuzzSeedsReadWhole)
{
    struct Seed
    {
        const char* fileName;
        editorlink::EDirection incoming;
    };
    const Seed seeds[] = {{"link-state.bin", editorlink::kToEditor},
                          {"link-edits.bin", editorlink::kToPlugIn}};
    const char* writeTo = std::getenv("VIRMOL_WRITE_LINK_SEEDS");
    for (const Seed& seed : seeds)
    {
        int recordCount = 0;
        // Small fields keep the seed files short. The record count comes from the present kKinds
        // table, so adding a kind makes the check of the stored files fail until they are written
        // again.
        const Bytes stream = EveryKind(seed.incoming, recordCount, false);
        if (writeTo != nullptr)
        {
            // The file is closed at the end of this block, before the read below opens its own, so
            // a run that writes into the seeds folder already checks the new files.
            std::ofstream out(std::string(writeTo) + "/" + seed.fileName, std::ios::binary);
            out.write(reinterpret_cast<const char*>(stream.data()),
                      static_cast<std::streamsize>(stream.size()));
        }
        std::ifstream in(std::string(VIRMOL_FUZZ_SEEDS_DIR) + "/" + seed.fileName, std::ios::binary);
        // A file that cannot be opened gives an empty vector, which then fails the record count
        // below.
        const Bytes committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        CEditorLinkReader reader(seed.incoming, LinkTestEngine());
        reader.Feed(committed.data(), committed.size());
        EXPECT_EQ(static_cast<int>(ReadAll(reader).size()), recordCount) << seed.fileName;
        reader.FeedEnd();
        EXPECT_FALSE(reader.IsBroken()) << seed.fileName << ": " << reader.GetError();
    }
}

// A socket takes part of what is pending at a time while new records are added: what goes out is every record
// once, in order, however the writer drops what it has sent.
TEST(EditorLinkReaderTest, AWriterHandsOutItsBytesAsTheSocketTakesThem)
{
    CEditorLinkWriter writer(LinkTestEngine());
    CEditorLinkReader reader(editorlink::kToPlugIn, LinkTestEngine());
    writer.WriteHello(1);
    std::vector<EditorLinkRecord> records;
    for (int i = 0; i < 40; ++i)
    {
        writer.Begin(EKind::kOpenFailed);
        // Each record has its own letter, 'A' to 'h', so a lost, doubled or swapped one shows in
        // the final comparison.
        writer.PutBytes(std::string(10000, static_cast<char>('A' + i)));
        ASSERT_TRUE(writer.End());
        // A record takes 10016 bytes (12 of header, 4 of text length, 10000 of text) and at most
        // 7001 leave per turn, so the backlog grows by 3015 each time and the cuts fall inside
        // records. The first turn has 10052 pending, Hello included, and leaves 3051.
        const std::size_t taken = std::min<std::size_t>(writer.GetPendingSize(), 7001);
        reader.Feed(writer.GetPending(), taken);
        // Must come after Feed and with the same count: consuming drops those bytes from what
        // GetPending hands out next.
        writer.Consume(taken);
        for (EditorLinkRecord& record : ReadAll(reader))
            records.push_back(std::move(record));
    }
    // Sends the backlog of about 120,000 bytes in one piece; the reader still holds the start of a
    // cut record, which this completes.
    reader.Feed(writer.GetPending(), writer.GetPendingSize());
    writer.Consume(writer.GetPendingSize());
    EXPECT_EQ(writer.GetPendingSize(), 0u);
    for (EditorLinkRecord& record : ReadAll(reader))
        records.push_back(std::move(record));
    ASSERT_FALSE(reader.IsBroken()) << reader.GetError();
    ASSERT_EQ(records.size(), 41u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(CEditorLinkPayload(records[static_cast<std::size_t>(i + 1)].payload).Bytes(),
                  std::string(10000, static_cast<char>('A' + i)));
}
