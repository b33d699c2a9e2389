/*
 * Checks a record's payload against the layout string of its kind, where one letter stands for one
 * field and brackets enclose a group repeated by a count. CheckPayload walks layout and payload
 * side by side, passes groups to CheckGroups and single fields to CheckField, and puts the reason
 * for a refusal in what. MaxPayload derives the longest payload from the same strings and the
 * engine's slot count. CheckField tests the range of a value but not the room left, so its callers
 * do that first.
 */
#include "engine/instance/link/EditorLinkFormat.h"

#include "engine/core/params/CParameter.h"
#include "engine/instance/link/CEditorLinkPayload.h"

#include <cmath>

namespace editorlink
{
namespace
{
// The first closing bracket ends the group, so groups cannot be nested. Callers put their cursor
// on it and let the loop step past it.
const char* GroupEnd(const char* groupStart)
{
    const char* end = groupStart;
    while (*end != ']' && *end != '\0')
        ++end;
    return end;
}

// Bytes of the fields from layout up to end: a group's fields, or a whole layout's with 4 for each count and
// none for what a group holds.
std::uint64_t FixedBytes(const char* layout, const char* end)
{
    std::uint64_t bytes = 0;
    for (const char* field = layout; field != end && *field != '\0'; ++field)
    {
        // For a layout u[iif] this gives 4 for u and 4 for the count, 8 in all; for the group iif
        // alone it gives 12.
        bytes += (*field == 't' || *field == '[') ? 4 : FieldSize(*field);
        if (*field == '[')
            field = GroupEnd(field + 1);
    }
    return bytes;
}

std::string Describe(const char* text, long long value)
{
    return text + std::to_string(value);
}

// Reads one fixed-size field and checks its range; false with what failed.
bool CheckField(char field, CEditorLinkPayload& in, const EngineIdentity& engine, std::string& what)
{
    switch (field)
    {
    case 'b':
        in.U8();
        return true;
    case 'h':
        in.I16();
        return true;
    case 'i':
    case 'u':
        in.U32();
        return true;
    case 'x':
        in.U64();
        return true;
    case 'B':
    {
        const int flag = in.U8();
        // The comma expression runs only when the test fails: it stores the message and then makes
        // the whole result false. The cases below use the same form.
        return flag <= 1 || (what = Describe("a yes/no field holds ", flag), false);
    }
    case 'm':
    {
        const int flags = in.U8();
        // Only the lowest bit may be set: 0 and 1 pass, while 2 and 3 both leave 2 and are
        // refused.
        return (flags & ~1) == 0 || (what = Describe("change flags ", flags), false);
    }
    case 'n':
    {
        const int note = in.U8();
        return note < 128 || (what = Describe("note ", note), false);
    }
    case 'v':
    {
        const int velocity = in.U8();
        return velocity <= 127 || (what = Describe("velocity ", velocity), false);
    }
    case 'r':
    {
        const int request = in.U8();
        return request == 1 || request == 2 || (what = Describe("MIDI request ", request), false);
    }
    case 'f':
        // Refuses NaN as well as infinity. A NaN differs even from itself, so a test for a changed
        // value would always say yes.
        return std::isfinite(in.F32()) || (what = "a value that is not finite", false);
    case 'd':
        return std::isfinite(in.F64()) || (what = "a value that is not finite", false);
    case 'p':
    {
        const std::int32_t index = in.I32();
        return (index >= 0 && index < engine.programCount) ||
               (what = Describe("program index ", index), false);
    }
    case 'H':
    {
        const std::int32_t index = in.I32();
        return (index >= 0 && index < engine.hostParameterCount) ||
               (what = Describe("host parameter index ", index), false);
    }
    case 'c':
    {
        const std::int32_t controller = in.I32();
        return (controller >= 0 && controller <= PAR_MIDI_MAX_CONTROLLER) || controller == PAR_MIDI_NONE ||
               controller == PAR_MIDI_LEARN || (what = Describe("MIDI controller ", controller), false);
    }
    default:
        // The size of an unknown field cannot be told, so the record is refused instead of
        // skipping it. A t inside a group also ends here, as CheckGroups has no handling for
        // texts.
        what = std::string("the layout names an unknown field ") + field;
        return false;
    }
}

bool CheckGroups(const char* group, const char* groupEnd, CEditorLinkPayload& in,
                 const EngineIdentity& engine, std::string& what)
{
    const std::uint32_t count = in.U32();
    // Limits the count before it is used to multiply and to loop.
    if (count > engine.slotCount)
    {
        what = Describe("a count of ", count) + " over the slot count " + std::to_string(engine.slotCount);
        return false;
    }
    // One test covers the whole group, so the loop needs none per field: a count of 3 with 12
    // bytes each needs 36, and is refused with 30 left. The product is made in 64 bits so that it
    // cannot wrap.
    const std::uint64_t needed = static_cast<std::uint64_t>(count) * FixedBytes(group, groupEnd);
    if (needed > in.GetRemaining())
    {
        what = Describe("a count of ", count) + " needs " + std::to_string(needed) + " bytes, " +
               std::to_string(in.GetRemaining()) + " left";
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        for (const char* field = group; field != groupEnd; ++field)
            if (!CheckField(*field, in, engine, what))
                return false;
    return true;
}
} // namespace

const KindInfo* FindKind(std::uint16_t kind)
{
    // The kind is the index into kKinds; 0 is no kind, and kKindCount is the first number past the
    // end.
    return kind >= 1 && kind < kKindCount ? &kKinds[kind] : nullptr;
}

std::uint64_t MaxPayload(const KindInfo& info, const EngineIdentity& engine)
{
    // With a null end FixedBytes runs to the end of the layout. It counts 4 for the length of each
    // text, and maxVariableBytes adds the room for what the texts hold.
    std::uint64_t bytes = FixedBytes(info.layout, nullptr) + info.maxVariableBytes;
    for (const char* field = info.layout; *field != '\0'; ++field)
        if (*field == '[')
        {
            const char* end = GroupEnd(field + 1);
            // With 100 slots, u[iif] and no variable bytes give 8 + 100 * 12 = 1208.
            bytes += static_cast<std::uint64_t>(engine.slotCount) * FixedBytes(field + 1, end);
            field = end;
        }
    return bytes;
}

bool CheckPayload(const KindInfo& info, const std::uint8_t* payload, std::uint32_t length,
                  const EngineIdentity& engine, std::string& what)
{
    CEditorLinkPayload in(payload, length);
    for (const char* field = info.layout; *field != '\0'; ++field)
    {
        if (*field == '[')
        {
            const char* end = GroupEnd(field + 1);
            if (!CheckGroups(field + 1, end, in, engine, what))
                return false;
            field = end;
            continue;
        }
        std::uint32_t count = 0;
        // The length in front of a text is tested against the payload before SkipBytes moves over
        // it; the text itself is not examined.
        if (*field == 't' && !in.PeekBytesCount(count))
        {
            what = "a text runs past the payload";
            return false;
        }
        if (*field == 't')
            in.SkipBytes();
        else if (FieldSize(*field) > in.GetRemaining())
        {
            what = "the payload ends inside its fields";
            return false;
        }
        else if (!CheckField(*field, in, engine, what))
            return false;
    }
    // The fields must use up the payload exactly. Bytes left over mean that the sender wrote
    // another layout than the one checked here.
    if (in.GetRemaining() != 0)
    {
        what = Describe("", static_cast<long long>(in.GetRemaining())) + " bytes after the last field";
        return false;
    }
    return true;
}
} // namespace editorlink
