/*
 * Frames an object's state as its version followed by the fields its subclass handles in WriteData
 * and ReadData. WriteToStream and ReadFromStream install the stream for the duration of those
 * calls, and the field helpers work on it. Outside them, writes do nothing and reads return zero
 * and count as short. Nothing labels the fields, so a subclass must read them in the order they
 * were written.
 */
#include "engine/core/programs/CStreamable.h"

#include "engine/core/programs/CStreamReader.h"
#include "engine/core/programs/vmByteOrder.h"

#include <wx/math.h>

#include <cmath>
#include <limits>
#include <vector>

// The read version starts as the object's own, so an object that has never been read compares as
// compatible.
CStreamable::CStreamable(int version) : m_version(version), m_versionRead(version) {}

CStreamable::~CStreamable() = default;

void CStreamable::EncodeExtended(double value, unsigned char out[kExtendedSize])
{
    wxConvertToIeeeExtended(value, reinterpret_cast<wxInt8*>(out));
}

double CStreamable::DecodeExtended(const unsigned char in[kExtendedSize])
{
    return wxConvertFromIeeeExtended(reinterpret_cast<const wxInt8*>(in));
}

void CStreamable::WriteToStream(wxOutputStream& stream)
{
    // The previous stream is put back afterwards, so a nested call on the same object does not cut
    // off the outer one.
    wxOutputStream* const outer = m_pOut;
    m_pOut = &stream;
    WriteInt(m_version);
    WriteData();
    m_pOut = outer;
}

void CStreamable::ReadFromStream(wxInputStream& stream)
{
    wxInputStream* const outer = m_pIn;
    std::unique_ptr<CStreamReader> outerReader = std::move(m_pReader);
    m_pIn = &stream;
    m_pReader = std::make_unique<CStreamReader>(stream);
    // Cleared before the version is read, so a missing version counts as short too; ReadData then
    // still runs, with version 0.
    m_readShort = false;
    m_versionRead = ReadInt();
    ReadData(m_versionRead);
    m_pReader = std::move(outerReader);
    m_pIn = outer;
}

void CStreamable::WriteInt(std::int32_t value)
{
    if (m_pOut == nullptr)
        return;
    std::vector<unsigned char> bytes;
    AppendInt32(bytes, value, false);
    m_pOut->Write(bytes.data(), bytes.size());
}

void CStreamable::WriteFloat(float value)
{
    if (m_pOut == nullptr)
        return;
    unsigned char bytes[kExtendedSize];
    EncodeExtended(value, bytes);
    m_pOut->Write(bytes, sizeof bytes);
}

std::int32_t CStreamable::ReadInt()
{
    std::int32_t value = 0;
    if (m_pReader == nullptr || !m_pReader->ReadInt32LE(value))
    {
        m_readShort = true;
        return 0;
    }
    return value;
}

float CStreamable::ReadFloat()
{
    unsigned char bytes[kExtendedSize];
    if (m_pReader == nullptr || !m_pReader->ReadBytes(bytes, sizeof bytes))
    {
        m_readShort = true;
        return 0.0f;
    }
    // 1e300 becomes plus infinity and -1e300 minus infinity. Infinities and NaN are not finite, so
    // they skip the test and convert directly.
    const double value = DecodeExtended(bytes);
    // Data from elsewhere may hold a number no float can: it becomes an infinity rather than undefined.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value > 0 ? 1 : -1));
    return static_cast<float>(value);
}

void CStreamable::WriteChild(CStreamable& child)
{
    if (m_pOut != nullptr)
        child.WriteToStream(*m_pOut);
}

void CStreamable::ReadChild(CStreamable& child)
{
    if (m_pIn == nullptr)
        return;
    // The child creates its own reader on the same stream, so the parent continues where the child
    // stopped. The child's failure does not reach the parent's reader, hence the merged flag.
    child.ReadFromStream(*m_pIn);
    m_readShort = m_readShort || child.WasReadShort();
}

std::int64_t CStreamable::RemainingBytes() const
{
    return m_pReader != nullptr ? m_pReader->Remaining() : 0;
}

void CStreamable::WriteBytes(const void* bytes, std::size_t count)
{
    if (m_pOut != nullptr && count > 0)
        m_pOut->Write(bytes, count);
}

// A refused length also fails the reader, so later fields of this object read as zero even if
// bytes remain.
bool CStreamable::ReadBytes(std::int64_t length, std::vector<unsigned char>& out)
{
    if (m_pReader == nullptr || !m_pReader->ReadBlock(length, out))
    {
        out.clear();
        m_readShort = true;
        return false;
    }
    return true;
}
