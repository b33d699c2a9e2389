#pragma once
// Streamable records built by hand for tests of their readers: little-endian int32 fields, floats in the
// 10-byte extended format, and an object's bytes written and read back through memory streams.

#include "engine/core/programs/CByteOutputStream.h"
#include "engine/core/programs/CStreamable.h"
#include "support/ByteFixtures.h"

#include <wx/mstream.h>

namespace streamtest
{
inline void PutInt(Bytes& out, std::int32_t value)
{
    AppendLE(out, static_cast<std::uint32_t>(value), 4);
}

inline void PutFloat(Bytes& out, double value)
{
    unsigned char bytes[CStreamable::kExtendedSize];
    CStreamable::EncodeExtended(value, bytes);
    out.insert(out.end(), bytes, bytes + sizeof bytes);
}

inline Bytes Write(CStreamable& object)
{
    CByteOutputStream out;
    object.WriteToStream(out);
    return out.TakeBytes();
}

inline void Read(CStreamable& object, const Bytes& bytes)
{
    wxMemoryInputStream in(bytes.data(), bytes.size());
    object.ReadFromStream(in);
}
} // namespace streamtest
