#pragma once
// Objects whose state is not a number but still travels inside programs (spline envelopes, the envelope
// editor's model, step sequencer data). Such an object is the value of a streamable parameter; the program
// stream carries its bytes. Each object writes its version before its data so that a reader can accept older
// data: the bytes of one object are its version (int32) followed by whatever WriteData writes; a child
// writes the same way into the same stream.
//
// Encoding: integers 32 bits little-endian; floats as the 10-byte IEEE 754 extended format, most significant
// byte first (as AIFF stores its sample rate), read back as floats.
//
// Reading never trusts the bytes: once they end, every further field reads as zero, so a short record leaves
// the object in a defined, usable state and WasReadShort tells the owner. Host or GUI thread.

#include <wx/stream.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CStreamReader;

class CStreamable
{
public:
    static constexpr int kExtendedSize = 10;

    explicit CStreamable(int version);
    virtual ~CStreamable();
    CStreamable(const CStreamable&) = delete;
    CStreamable& operator=(const CStreamable&) = delete;

    virtual void WriteData() = 0;
    virtual void ReadData(int version) = 0;
    virtual void Reset() = 0;

    void WriteToStream(wxOutputStream& stream);
    void ReadFromStream(wxInputStream& stream);

    int GetVersion() const { return m_version; }
    int GetVersionRead() const { return m_versionRead; }
    // The last read ran out of bytes before the object had all its fields.
    bool WasReadShort() const { return m_readShort; }

    static void EncodeExtended(double value, unsigned char out[kExtendedSize]);
    static double DecodeExtended(const unsigned char in[kExtendedSize]);

protected:
    void WriteInt(std::int32_t value);
    void WriteFloat(float value);
    std::int32_t ReadInt();
    float ReadFloat();
    void WriteChild(CStreamable& child);
    void ReadChild(CStreamable& child);
    void WriteBytes(const void* bytes, std::size_t count);
    // length bytes into out; a length beyond the bytes left (or negative) reads nothing and counts as short.
    bool ReadBytes(std::int64_t length, std::vector<unsigned char>& out);
    // Bytes left to read, or -1 when the stream cannot tell; counts read from the data are bounded by it.
    std::int64_t RemainingBytes() const;
    // The data cannot be what it claims (a count beyond the bytes left): the read counts as short.
    void MarkReadShort() { m_readShort = true; }

private:
    int m_version;
    int m_versionRead;
    bool m_readShort = false;
    wxOutputStream* m_pOut = nullptr;
    wxInputStream* m_pIn = nullptr;
    std::unique_ptr<CStreamReader> m_pReader;
};
