#pragma once
// Reads the records one end of the editor link receives (EditorLinkFormat.h) from the bytes the socket gave,
// however they were cut. Every header is checked as soon as its 12 bytes are in (kind, direction, flags,
// length against the kind's limit, sequence, Hello first and once) and every payload against its kind's
// layout before Next hands it out. The first fault breaks the reader for good: it keeps no more bytes, hands
// out no more records, and GetError says which record and what failed, for the link's log line.
// Threads: one at a time (the thread that owns the end of the link).

#include "engine/instance/link/EditorLinkFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct EditorLinkRecord
{
    editorlink::EKind kind = editorlink::EKind::kHello;
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> payload;
};

class CEditorLinkReader
{
public:
    // incoming: the direction this end receives (kToEditor in the editor process, kToPlugIn in the plug-in);
    // engine: this end's own engine, which the other end's Hello must match.
    CEditorLinkReader(editorlink::EDirection incoming, const editorlink::EngineIdentity& engine);

    // Keeps the bytes for Next; ignored once broken.
    void Feed(const void* bytes, std::size_t count);
    // The other end closed its side: a record cut short breaks the reader.
    void FeedEnd();
    // The next whole, checked record; false when none is complete yet or the reader is broken.
    bool Next(EditorLinkRecord& record);

    bool IsBroken() const { return m_broken; }
    const std::string& GetError() const { return m_error; }
    // The other end's process id from its Hello; 0 before it.
    std::uint32_t GetPeerProcessId() const { return m_peerProcessId; }

private:
    struct Header
    {
        std::uint16_t kind;
        std::uint16_t flags;
        std::uint32_t length;
        std::uint32_t sequence;
    };
    Header ReadHeader() const;
    bool CheckHeader(const Header& header);
    bool CheckHello(const std::vector<std::uint8_t>& payload);
    bool Break(const Header& header, const std::string& what);

    editorlink::EDirection m_incoming;
    editorlink::EngineIdentity m_engine;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0; // first byte not yet handed out
    bool m_headerChecked = false;
    std::uint32_t m_lastSequence = 0;
    std::uint32_t m_peerProcessId = 0;
    bool m_broken = false;
    std::string m_error;
};
