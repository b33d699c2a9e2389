/*
 * Cuts a byte stream that arrives in arbitrary pieces into whole, checked records. Feed appends to
 * the buffer, and Next takes one record at a time from m_start: header check, wait for the full
 * payload, payload check, copy out. A violation ends in Break, after which the reader accepts and
 * returns nothing more. The first record must be a Hello that matches this end's engine. False
 * from Next can mean either "not enough bytes yet" or "broken".
 */
#include "engine/instance/link/CEditorLinkReader.h"

#include "engine/instance/link/CEditorLinkPayload.h"

using editorlink::EKind;

namespace
{
// Bytes already handed out are dropped from the front once they are this many and half the buffer, so that a
// long link does not keep what it read while a record is still coming.
constexpr std::size_t kCompactAt = 64 * 1024;
} // namespace

CEditorLinkReader::CEditorLinkReader(editorlink::EDirection incoming,
                                     const editorlink::EngineIdentity& engine)
    : m_incoming(incoming), m_engine(engine)
{
}

// Copies the bytes, so the caller may reuse its own memory afterwards.
void CEditorLinkReader::Feed(const void* bytes, std::size_t count)
{
    if (m_broken)
        return;
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_buffer.insert(m_buffer.end(), first, first + count);
}

// Call it once the stream has closed and Next has taken all complete records: whatever is still
// buffered counts as a record cut short. An end exactly between records is no error.
void CEditorLinkReader::FeedEnd()
{
    // With less than a header left, a zero header stands in, since ReadHeader would run past the
    // buffer.
    if (!m_broken && m_buffer.size() > m_start)
        Break(m_buffer.size() - m_start >= editorlink::kHeaderSize ? ReadHeader() : Header{0, 0, 0, 0},
              "the link ended inside a record (" + std::to_string(m_buffer.size() - m_start) + " bytes)");
}

// Needs kHeaderSize bytes from m_start on, which the callers check. The wire order is kind, flags,
// length, sequence; the casts turn the signed 16-bit reads back into the same unsigned bits.
CEditorLinkReader::Header CEditorLinkReader::ReadHeader() const
{
    CEditorLinkPayload in(m_buffer.data() + m_start, editorlink::kHeaderSize);
    Header header;
    header.kind = static_cast<std::uint16_t>(in.I16());
    header.flags = static_cast<std::uint16_t>(in.I16());
    header.length = in.U32();
    header.sequence = in.U32();
    return header;
}

// Always returns false, so that a check can report and leave in one statement.
bool CEditorLinkReader::Break(const Header& header, const std::string& what)
{
    const editorlink::KindInfo* info = editorlink::FindKind(header.kind);
    m_error = std::string("editor link: ") +
              (info != nullptr ? std::string(info->name) : "kind " + std::to_string(header.kind)) + " of " +
              std::to_string(header.length) + " bytes: " + what;
    m_broken = true;
    // Swapping with an empty vector releases the memory, which clear() need not do. Pointers into
    // the buffer are dead from here on.
    std::vector<std::uint8_t>().swap(m_buffer);
    m_start = 0;
    return false;
}

bool CEditorLinkReader::CheckHeader(const Header& header)
{
    // The kind is looked up first because the direction and the limit come from its entry.
    const editorlink::KindInfo* info = editorlink::FindKind(header.kind);
    if (info == nullptr)
        return Break(header, "unknown kind");
    if ((info->directions & m_incoming) == 0)
        return Break(header, "sent the wrong way");
    if (header.flags != 0)
        return Break(header, "flags " + std::to_string(header.flags) + ", not 0");
    const std::uint64_t limit = editorlink::MaxPayload(*info, m_engine);
    // Tested before the payload arrives, so an oversized length breaks the link at once and Next
    // never waits for that many bytes.
    if (header.length > limit)
        return Break(header, "longer than the kind's limit of " + std::to_string(limit) + " bytes");
    // Numbers must rise by one without gaps or repeats: after 7 only 8 is accepted.
    if (header.sequence != m_lastSequence + 1)
        return Break(header, "sequence " + std::to_string(header.sequence) + " where " +
                                 std::to_string(m_lastSequence + 1) + " was due");
    // A last sequence of 0 means that no record has been accepted yet.
    const bool isHello = header.kind == static_cast<std::uint16_t>(EKind::kHello);
    if (m_lastSequence == 0 && !isHello)
        return Break(header, "the first record is not a Hello");
    if (m_lastSequence != 0 && isHello)
        return Break(header, "a second Hello");
    return true;
}

// Reads the fields in wire order. Magic and version are compared before the engine's identity, so
// a foreign or differently versioned peer gets the more telling message.
bool CEditorLinkReader::CheckHello(const std::vector<std::uint8_t>& payload)
{
    CEditorLinkPayload in(payload);
    const std::uint32_t magic = in.U32();
    const std::uint32_t version = in.U32();
    const std::uint32_t plugInVersion = in.U32();
    const std::uint32_t slotCount = in.U32();
    const std::uint32_t layoutHash = in.U32();
    // Rebuilt only for the error text; the sequence is 1 because a Hello is accepted only as the
    // first record.
    const Header header{static_cast<std::uint16_t>(EKind::kHello), 0,
                        static_cast<std::uint32_t>(payload.size()), 1};
    if (magic != editorlink::kMagic)
        return Break(header, "not a Virmol editor link");
    if (version != editorlink::kProtocolVersion)
        return Break(header, "protocol version " + std::to_string(version) + ", this end speaks " +
                                 std::to_string(editorlink::kProtocolVersion));
    // The incoming direction tells which end this is, and so which side the message names as the
    // differing one.
    if (plugInVersion != m_engine.plugInVersion || slotCount != m_engine.slotCount ||
        layoutHash != m_engine.layoutHash)
        return Break(header, m_incoming == editorlink::kToPlugIn
                                 ? "the editor process's engine differs from the plug-in's"
                                 : "the plug-in's engine differs from the editor process's");
    // Kept only once the peer has passed all the comparisons.
    m_peerProcessId = in.U32();
    return true;
}

bool CEditorLinkReader::Next(EditorLinkRecord& record)
{
    if (m_broken || m_buffer.size() - m_start < editorlink::kHeaderSize)
        return false;
    const Header header = ReadHeader();
    if (!m_headerChecked && !CheckHeader(header))
        return false;
    m_headerChecked = true; // a header once checked is not checked again while its payload arrives
    // Nothing is consumed while the payload is incomplete, so the next call starts again at the
    // same header.
    if (m_buffer.size() - m_start - editorlink::kHeaderSize < header.length)
        return false;

    const std::uint8_t* payload = m_buffer.data() + m_start + editorlink::kHeaderSize;
    std::string what;
    if (!editorlink::CheckPayload(*editorlink::FindKind(header.kind), payload, header.length, m_engine, what))
        return Break(header, what);
    record.kind = static_cast<EKind>(header.kind);
    record.sequence = header.sequence;
    // The payload is copied out before the buffer is cleared or shifted below, which would
    // invalidate the pointer.
    record.payload.assign(payload, payload + header.length);
    m_start += editorlink::kHeaderSize + header.length;
    m_headerChecked = false;
    m_lastSequence = header.sequence;
    if (m_start == m_buffer.size())
    {
        m_buffer.clear();
        m_start = 0;
    }
    else if (m_start >= kCompactAt && m_start * 2 >= m_buffer.size())
    {
        // At least as much is dropped as is moved: with 70,000 bytes read of 100,000, the
        // remaining 30,000 shift to the front, while 70,000 of 200,000 would wait.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    // A Hello is judged last, so a rejected one returns false although the record has already been
    // filled.
    return record.kind != EKind::kHello || CheckHello(record.payload);
}
