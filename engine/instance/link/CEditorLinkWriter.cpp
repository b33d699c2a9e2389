/*
 * Each record is built in place at the end of one byte buffer: Begin leaves room for a header, the
 * Put calls append the payload, and End measures it, then fills in the header or cuts the record
 * off again. m_sent marks how far the caller has sent, and Consume moves it forward. Numbers go
 * out low byte first, whatever the machine's own order.
 */
#include "engine/instance/link/CEditorLinkWriter.h"

#include <cstring>

using editorlink::EKind;

namespace
{
// Both this size and half the buffer must be sent before Consume moves bytes, so a move copies no
// more bytes than have already gone out. With 64 KiB sent of 200 KiB it still waits; at 100 KiB it
// moves.
constexpr std::size_t kCompactAt = 64 * 1024;
} // namespace

void CEditorLinkWriter::PutUnsigned(std::uint64_t value, int byteCount)
{
    // With value 0x1234 and byteCount 2 this appends 0x34, then 0x12.
    for (int i = 0; i < byteCount; ++i)
        m_buffer.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void CEditorLinkWriter::PutF32(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(bits);
}

void CEditorLinkWriter::PutF64(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU64(bits);
}

void CEditorLinkWriter::PutBytes(const void* bytes, std::size_t count)
{
    PutU32(static_cast<std::uint32_t>(count));
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_buffer.insert(m_buffer.end(), first, first + count);
}

void CEditorLinkWriter::Begin(EKind kind)
{
    m_kind = kind;
    // An offset, not a pointer, because the Put calls may reallocate the buffer. Consume would
    // make it stale by shifting the bytes.
    m_recordStart = m_buffer.size();
    m_buffer.resize(m_buffer.size() + editorlink::kHeaderSize); // filled at End
}

bool CEditorLinkWriter::End()
{
    const std::uint64_t length = m_buffer.size() - m_recordStart - editorlink::kHeaderSize;
    const editorlink::KindInfo* info = editorlink::FindKind(static_cast<std::uint16_t>(m_kind));
    if (info == nullptr || length > editorlink::MaxPayload(*info, m_engine))
    {
        // Cutting back to the record's start leaves earlier unsent records whole.
        m_buffer.resize(m_recordStart);
        return false;
    }
    ++m_sequence;
    std::uint8_t* header = m_buffer.data() + m_recordStart;
    const std::uint64_t fields[] = {static_cast<std::uint16_t>(m_kind), 0, length, m_sequence};
    const int sizes[] = {2, 2, 4, 4};
    for (int field = 0; field < 4; ++field)
        for (int i = 0; i < sizes[field]; ++i)
            *header++ = static_cast<std::uint8_t>(fields[field] >> (8 * i));
    return true;
}

void CEditorLinkWriter::WriteHello(std::uint32_t processId)
{
    Begin(EKind::kHello);
    PutU32(editorlink::kMagic);
    PutU32(editorlink::kProtocolVersion);
    PutU32(m_engine.plugInVersion);
    PutU32(m_engine.slotCount);
    PutU32(m_engine.layoutHash);
    PutU32(processId);
    End();
}

void CEditorLinkWriter::Consume(std::size_t count)
{
    m_sent += count < GetPendingSize() ? count : GetPendingSize();
    if (m_sent == m_buffer.size())
    {
        m_buffer.clear();
        m_sent = 0;
    }
    else if (m_sent >= kCompactAt && m_sent * 2 >= m_buffer.size())
    {
        // A slow reader must not make the buffer keep what went out long ago.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_sent));
        m_sent = 0;
    }
}
