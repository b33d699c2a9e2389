#pragma once
// The editor process's socket to its plug-in: watched from the toolkit's main loop (a file-descriptor source
// of the loop, so nothing polls), read into the link's reader, written from the link's writer. Each whole,
// checked record goes to the record handler as soon as it is in; the end of the link (the plug-in closed its
// side or died, a record the reader refused, a socket error) goes once to the end handler, with the exit code
// the process should end with and, for a broken link, the one line that says why.
//
// Sends wait for the plug-in only when the socket's buffer is full (the plug-in's link thread reads all the
// time), and then at most kSendWaitMs before the link counts as broken.
//
// Threads: the main thread (the toolkit's) only.

#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"

#include <wx/evtloopsrc.h>

#include <functional>
#include <string>

class CEditorProcessLink : public wxEventLoopSourceHandler
{
public:
    static constexpr int kSendWaitMs = 2000;
    // The plug-in closed its side or asked the process to end: a normal end.
    static constexpr int kEndedCode = 0;
    static constexpr int kBrokenCode = 1;

    using RecordHandler = std::function<void(const EditorLinkRecord& record)>;
    using EndHandler = std::function<void(int exitCode, const std::string& line)>;

    CEditorProcessLink(int fd, const editorlink::EngineIdentity& engine, RecordHandler onRecord,
                       EndHandler onEnd);
    ~CEditorProcessLink() override;
    CEditorProcessLink(const CEditorProcessLink&) = delete;
    CEditorProcessLink& operator=(const CEditorProcessLink&) = delete;

    // Sends this end's Hello and starts watching the socket; false when the loop cannot watch it.
    bool Start(std::string& reason);
    // Records are built here and go out at the next Send.
    CEditorLinkWriter& Writer() { return m_writer; }
    void Send();
    bool HasEnded() const { return m_ended; }

    void OnReadWaiting() override;
    void OnWriteWaiting() override {}
    // A hang-up or an error on the socket: the next read tells which.
    void OnExceptionWaiting() override { OnReadWaiting(); }

private:
    void End(int exitCode, const std::string& line);
    void HandOutRecords();

    int m_fd;
    CEditorLinkReader m_reader;
    CEditorLinkWriter m_writer;
    RecordHandler m_onRecord;
    EndHandler m_onEnd;
    wxEventLoopSource* m_pSource = nullptr;
    bool m_ended = false;
};
