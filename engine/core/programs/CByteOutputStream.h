#pragma once
// A seekable output stream that collects its bytes in a vector. wxMemoryOutputStream grows its buffer by
// exactly the size of each write, so writing a program field by field copies the whole buffer on every
// field (a few hundred kilobytes per bank read, thousands of times over); this one grows as a vector does.
// Seeking back and writing over earlier bytes works as in wxMemoryOutputStream, so that a zip written
// through it comes out byte for byte the same (the zip writer goes back to fill in each entry's sizes).
//
// Owned by the caller for one write. Any thread, one writer per stream.

#include <wx/stream.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CByteOutputStream : public wxOutputStream
{
public:
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t> TakeBytes();

    wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(m_bytes.size()); }
    bool IsSeekable() const override { return true; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override;
    // Seeks within the bytes written so far; a seek past the end is refused.
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(m_position); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};
