/*
 * Moves records between the editor process and the plug-in over one socket, driven by the
 * toolkit's event loop. Start registers the socket and sends the Hello; after that, incoming bytes
 * pass through the reader to the record handler, and Send empties the writer's buffer. Both
 * directions share m_ended, which every loop tests because a handler can end the link midway.
 */
#include "editorprocess/CEditorProcessLink.h"

#include "platform/os/ChildLink.h"
#include "platform/os/LocalSocketPair.h"

#include <wx/evtloop.h>

#include <unistd.h>

#include <utility>

namespace
{
// What one read takes from the socket; a larger record comes in several.
constexpr std::size_t kReadBytes = 64 * 1024;
} // namespace

CEditorProcessLink::CEditorProcessLink(int fd, const editorlink::EngineIdentity& engine,
                                       RecordHandler onRecord, EndHandler onEnd)
    : m_fd(fd), m_reader(editorlink::kToEditor, engine), m_writer(engine), m_onRecord(std::move(onRecord)),
      m_onEnd(std::move(onEnd))
{
}

CEditorProcessLink::~CEditorProcessLink()
{
    // Takes the socket out of the loop's watch; the descriptor itself stays open.
    delete m_pSource;
}

bool CEditorProcessLink::Start(std::string& reason)
{
    m_pSource = wxEventLoopBase::AddSourceForFD(m_fd, this, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
    if (m_pSource == nullptr)
    {
        reason = "the toolkit's loop cannot watch the link";
        return false;
    }
    m_writer.WriteHello(static_cast<std::uint32_t>(getpid()));
    Send();
    return true;
}

void CEditorProcessLink::Send()
{
    std::string error;
    // A send may be partial: with 100 bytes pending and 60 moved, Consume leaves 40 for the next
    // round.
    while (!m_ended && m_writer.GetPendingSize() > 0)
    {
        std::size_t moved = 0;
        switch (SendOnSocket(m_fd, m_writer.GetPending(), m_writer.GetPendingSize(), moved, error))
        {
        case SocketStatus::kDone:
            m_writer.Consume(moved);
            break;
        case SocketStatus::kWouldBlock:
            if (!childlink::WaitUntilWritable(m_fd, kSendWaitMs))
                End(kBrokenCode, "the plug-in takes no more records");
            break;
        case SocketStatus::kClosed:
            // What the plug-in sent before it closed still counts: the reads drain it and end the link.
            m_writer.Consume(m_writer.GetPendingSize());
            // Can run the record and end handlers before Send returns to its caller.
            OnReadWaiting();
            return;
        case SocketStatus::kFailed:
            End(kBrokenCode, error);
            break;
        }
    }
}

void CEditorProcessLink::OnReadWaiting()
{
    std::uint8_t bytes[kReadBytes];
    std::string error;
    while (!m_ended)
    {
        std::size_t moved = 0;
        const SocketStatus status = ReceiveFromSocket(m_fd, bytes, sizeof(bytes), moved, error);
        if (status == SocketStatus::kDone)
        {
            m_reader.Feed(bytes, moved);
            HandOutRecords();
            continue;
        }
        // The only way out that leaves the link alive: the socket is drained for now.
        if (status == SocketStatus::kWouldBlock)
            return;
        if (status == SocketStatus::kFailed)
        {
            End(kBrokenCode, error);
            return;
        }
        // The plug-in's end is closed: what it sent before still counts, a record cut short breaks the link.
        m_reader.FeedEnd();
        HandOutRecords();
        // Does nothing if a cut-short record has just ended the link, so kBrokenCode stands.
        End(kEndedCode, "");
    }
}

void CEditorProcessLink::HandOutRecords()
{
    EditorLinkRecord record;
    // A record handler that calls Send can end the link, and later records are then held back.
    while (!m_ended && m_reader.Next(record))
        m_onRecord(record);
    if (!m_ended && m_reader.IsBroken())
        End(kBrokenCode, m_reader.GetError());
}

void CEditorProcessLink::End(int exitCode, const std::string& line)
{
    if (m_ended)
        return;
    // Set before the handler runs, so a nested End returns at once.
    m_ended = true;
    m_onEnd(exitCode, line);
}
