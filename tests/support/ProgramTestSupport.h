#pragma once
// Program streams written by hand for tests: a little-endian builder of tags and fields.

#include "engine/core/programs/CProgramStream.h"
#include "support/ByteFixtures.h"

#include <cstring>
#include <string>

class StreamBuilder
{
public:
    StreamBuilder& Int(std::int32_t value)
    {
        AppendLE(bytes, static_cast<std::uint32_t>(value), 4);
        return *this;
    }
    StreamBuilder& TagInt(std::int32_t tag, std::int32_t value) { return Int(tag).Int(value); }
    StreamBuilder& TagFloat(std::int32_t tag, float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return TagInt(tag, static_cast<std::int32_t>(bits));
    }
    StreamBuilder& TagBytes(std::int32_t tag, const std::string& data)
    {
        Int(tag).Int(static_cast<std::int32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    // Program header: start tag and version, the 24-byte name field, the entry count.
    StreamBuilder& Header(const std::string& name, int count, int version = 400)
    {
        std::string field(24, '\0');
        field.replace(0, std::min<std::size_t>(name.size(), 24), name.substr(0, 24));
        return TagInt(SERID_PROGRAM, version)
            .TagBytes(SERID_PROGRAM_NAME, field)
            .TagInt(SERID_PARAM_COUNT, count);
    }
    // One float record: kind, range, value, controller and the entry's end.
    StreamBuilder& FloatRecord(float minimum, float maximum, float value, int controller = -1, int kind = 0)
    {
        return TagInt(SERID_PARAM_KIND, kind)
            .TagFloat(SERID_MINIMUM, minimum)
            .TagFloat(SERID_MAXIMUM, maximum)
            .TagFloat(SERID_VALUE, value)
            .TagInt(SERID_MIDI_CONTROLLER, controller)
            .Int(SERID_PARAM_END);
    }

    Bytes bytes;
};
