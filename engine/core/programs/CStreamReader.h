#pragma once
// Checked reading of untrusted bytes from a wxWidgets input stream: preset, bank and data files, zip
// entries and program streams. Every read either delivers all the bytes asked for or fails, and a failure
// is sticky, so a caller can read a run of fields and test once. Lengths taken from the data are checked
// with 64-bit arithmetic against the bytes really left (when the stream knows its length) and against a
// fixed ceiling before anything is allocated; blocks of unknown streams grow piece by piece as they
// arrive, so a lying length never reserves more memory than the stream really delivers.
//
// Owned by the caller for one read; the stream must outlive it. Any thread, one reader per stream.

#include <wx/stream.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CStreamReader
{
public:
    // Largest block any of our formats holds: a bank of 32 programs takes a few hundred kilobytes.
    static constexpr std::int64_t kMaxBlockSize = 64 * 1024 * 1024;

    explicit CStreamReader(wxInputStream& stream);

    bool ReadBytes(void* dst, std::size_t count);
    bool ReadInt32(std::int32_t& value, bool bigEndian);
    bool ReadInt32LE(std::int32_t& value) { return ReadInt32(value, false); }
    bool ReadInt32BE(std::int32_t& value) { return ReadInt32(value, true); }
    bool Skip(std::int64_t count);
    // Reads length bytes into out (replacing its content). Refuses negative lengths, lengths above
    // kMaxBlockSize and lengths beyond what the stream has left; out is empty after a failure.
    bool ReadBlock(std::int64_t length, std::vector<unsigned char>& out);

    // Bytes left in the stream, or -1 when the stream cannot tell.
    std::int64_t Remaining() const;
    bool IsOk() const { return m_ok; }

private:
    bool Fail();
    // False when count bytes can be seen not to be there.
    bool MayHold(std::int64_t count) const;

    wxInputStream& m_stream;
    bool m_ok = true;
};
