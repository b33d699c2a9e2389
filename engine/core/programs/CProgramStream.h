#pragma once
// The tagged byte format of programs: every field is an int32 tag whose high 16 bits give what follows
// (1: one int32, 2: one float, 3: an int32 length and that many bytes), all little-endian. Shared by the
// program (header and entry keys) and its value records; see CProgram for the layout.

#include "engine/core/programs/CStreamReader.h"

#include <wx/stream.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t SERID_EOF = 0;
constexpr std::int32_t SERID_PARAM_END = 1;
constexpr std::int32_t SERID_PROGRAM = 0x00010002;
constexpr std::int32_t SERID_PROGRAM_NAME = 0x00030003;
constexpr std::int32_t SERID_PARAM_COUNT = 0x00010004;
constexpr std::int32_t SERID_PARAM_ID = 0x00010005;
constexpr std::int32_t SERID_PARAM_CONT_ID = 0x00010006;
constexpr std::int32_t SERID_PARAM_KIND = 0x00010007;
constexpr std::int32_t SERID_MINIMUM = 0x00020009;
constexpr std::int32_t SERID_MAXIMUM = 0x0002000A;
constexpr std::int32_t SERID_VALUE = 0x0002000B;
constexpr std::int32_t SERID_TEXT = 0x0003000C;
constexpr std::int32_t SERID_MIDI_CONTROLLER = 0x0001000D;
constexpr std::int32_t SERID_DATA_ID = 0x0001000E;
constexpr std::int32_t SERID_GROUP_ID = 0x0003000F;
constexpr std::int32_t SERID_STREAMABLE = 0x00030010;

// Payload kinds: the high 16 bits of a tag.
constexpr int SERID_KIND_INT = 1;
constexpr int SERID_KIND_FLOAT = 2;
constexpr int SERID_KIND_BYTES = 3;

class CProgramStreamWriter
{
public:
    explicit CProgramStreamWriter(wxOutputStream& stream) : m_stream(stream) {}

    void Int(std::int32_t value);
    void TagInt(std::int32_t tag, std::int32_t value);
    void TagFloat(std::int32_t tag, float value);
    // Tag, length, bytes.
    void TagBytes(std::int32_t tag, const void* bytes, std::size_t length);

private:
    wxOutputStream& m_stream;
};

// Reading fields of the tagged format with every length checked (CStreamReader); a failure is sticky.
class CProgramStreamReader : public CStreamReader
{
public:
    using CStreamReader::CStreamReader;

    bool Int(std::int32_t& value) { return ReadInt32LE(value); }
    bool Float(float& value);
    // The tag must be the expected one; its int32 payload follows.
    bool ExpectTagInt(std::int32_t tag, std::int32_t& value);
    // A length-prefixed field: the length, then up to `keep` bytes kept and the rest skipped. The kept bytes
    // become a text that ends at the first zero byte (a field need not carry a terminator of its own).
    bool TextField(std::size_t keep, std::string& text);
    // Skips the payload of a tag by its kind.
    bool SkipPayload(std::int32_t tag);
};
