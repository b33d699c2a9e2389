#pragma once
// One editor process of an instance and the link thread that owns it. The link thread starts the program
// (and so is the thread its parent-death signal follows), owns the socket, the record reader and writer and
// the plug-in's end of the link, and sleeps in poll() on the socket, the process's pidfd and a wake-up from
// the host's GUI thread. It applies the editor's values as an in-process editor does, sends what changed in
// the plug-in every kPollPeriodMs, and queues the editor's beginEdit / automate / endEdit gestures for the
// GUI thread, which hands them to the host at its next idle call. It ends when the process has ended and is
// reaped; a process that breaks the link (a malformed record, another engine, an end of file) is killed.
//
// Owned by the editor proxy. Start, Open, Close, TakeHostEdits, HasEnded and the destructor on the host's GUI
// thread; the audio thread never meets it.

#include "engine/instance/link/EditorLinkSession.h"
#include "platform/os/DescriptorWait.h"

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CPlugIn;
class CPlugInLinkEnd;
class LocalSocketPair;
class SpawnedProcess;

class CEditorProcess
{
public:
    // The plug-in's values are compared and sent this often while the editor is open.
    static constexpr int kPollPeriodMs = 25;
    // How long an open waits for the editor's answer. An open takes about 0.3 s on a quiet machine, but the
    // process loads some 85 libraries and builds an engine, which from a cold disk or on a loaded machine
    // takes seconds (over 3 s in the sanitizer build sharing one busy core), and an open given up on shows the
    // user nothing. A process that dies or breaks the link ends the wait at once; only one that hangs waits
    // this long.
    static constexpr int kOpenTimeoutMs = 10000;
    // How long a process asked to end may take before it is killed. It ends within milliseconds on a quiet
    // machine, but closing the editor's windows took over a second on a loaded one (the sanitizer build);
    // the host's close waits at most this long only for a process that hangs.
    static constexpr int kExitTimeoutMs = 3000;
    // Gestures kept for the host's next idle call; beyond, automate values are dropped (never a begin or an
    // end, so that the host's gestures stay paired).
    static constexpr std::size_t kMaxQueuedEdits = 4096;

    CEditorProcess(CPlugIn& plugIn, std::string programPath);
    // Asks a running process to quit, waits for it (bounded), kills it if need be, and joins the thread.
    ~CEditorProcess();
    CEditorProcess(const CEditorProcess&) = delete;
    CEditorProcess& operator=(const CEditorProcess&) = delete;

    // Starts the link thread, which starts the program; false with the reason when it could not.
    bool Start(std::string& error);
    pid_t Pid() const;

    // Sends the state, the value every slot holds then (host automation is not in the bank) and the open
    // request, and waits up to kOpenTimeoutMs for the editor's answer.
    bool Open(editorlink::FullState state, const editorlink::OpenRequest& request,
              editorlink::EditorRect& rect, std::string& error);
    // Asks the editor to close and the process to end; returns once it has ended (killed after
    // kExitTimeoutMs) and the thread is gone.
    void Close();
    // Asks the process to quit at once (the instance ends); returns once it has ended and the thread is gone.
    void Quit();

    // The gestures received since the last call, in order.
    void TakeHostEdits(std::vector<editorlink::HostEdit>& edits);
    // The process has ended and the thread is done with it; unexpected when nobody asked it to end, with why.
    bool HasEnded() const;
    bool EndedUnexpectedly(std::string& why) const;

private:
    enum class EState
    {
        kStarting,
        kRunning,
        kEnded,
    };
    enum class EAnswer
    {
        kNone,
        kOpened,
        kFailed,
    };

    void Run();
    // The link thread's loop once the process runs; returns why it ended (empty when as asked).
    std::string Serve(SpawnedProcess& child, LocalSocketPair& socket);
    void RequestEnd(editorlink::EKind kind);
    void Join();

    CPlugIn& m_plugIn;
    const std::string m_programPath;
    std::unique_ptr<CPlugInLinkEnd> m_pLinkEnd;
    // The link end is the link thread's, but the GUI thread takes its snapshot before it builds the state.
    std::mutex m_linkEndLock;
    CDescriptorWake m_wake;
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    // Under m_lock.
    EState m_state = EState::kStarting;
    pid_t m_pid = -1;
    std::string m_startError;
    bool m_openRequested = false;
    editorlink::FullState m_openState;
    editorlink::OpenRequest m_openRequest;
    EAnswer m_answer = EAnswer::kNone;
    editorlink::EditorRect m_rect;
    std::string m_failure;
    // CloseEditor or Quit, once asked for; kHello while not.
    editorlink::EKind m_endRequest = editorlink::EKind::kHello;
    std::vector<editorlink::HostEdit> m_edits;
    bool m_endedUnexpectedly = false;
    std::string m_endReason;
};
