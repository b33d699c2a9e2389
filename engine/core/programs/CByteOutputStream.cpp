/*
 * Writes land at m_position, which seeks move within the bytes held so far, so data overwrites
 * earlier bytes or extends the vector and no gap can arise.
 */
#include "engine/core/programs/CByteOutputStream.h"

#include <cstring>
#include <utility>

std::vector<std::uint8_t> CByteOutputStream::TakeBytes()
{
    // The vector is emptied below, so a position left standing would lie past its end.
    m_position = 0;
    return std::exchange(m_bytes, {});
}

size_t CByteOutputStream::OnSysWrite(const void* buffer, size_t size)
{
    if (size == 0)
        return 0;
    // With 10 bytes held and the position at 4, writing 8 replaces 6 and appends 2: end is 12.
    const std::size_t end = m_position + size;
    if (end > m_bytes.size())
        m_bytes.resize(end); // amortised: the vector keeps spare capacity
    std::memcpy(m_bytes.data() + m_position, buffer, size);
    m_position = end;
    return size;
}

wxFileOffset CByteOutputStream::OnSysSeek(wxFileOffset offset, wxSeekMode mode)
{
    wxFileOffset base = 0;
    if (mode == wxFromCurrent)
        base = static_cast<wxFileOffset>(m_position);
    else if (mode == wxFromEnd)
        base = static_cast<wxFileOffset>(m_bytes.size());
    const wxFileOffset target = base + offset;
    if (target < 0 || target > static_cast<wxFileOffset>(m_bytes.size()))
        return wxInvalidOffset;
    m_position = static_cast<std::size_t>(target);
    return target;
}
