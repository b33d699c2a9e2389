/*
 * Runs the plug-in's editor as a separate program and trades records with it from a dedicated
 * thread. Start launches Run and waits until it reports the spawn; Run then stays in Serve until
 * the link or the process is finished, kills what is left and publishes the reason. The GUI thread
 * never touches the socket: Open and RequestEnd leave a request under m_lock and signal m_wake,
 * and Serve picks it up at the top of its next pass. Answers come back through m_changed, gestures
 * through m_edits. An object serves one process: Start first, then Open, then Close, Quit or the
 * destructor.
 */
#include "plugin/CEditorProcess.h"

#include "engine/instance/CPlugIn.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "engine/instance/link/CPlugInLinkEnd.h"
#include "platform/os/LocalSocketPair.h"
#include "platform/os/SpawnedProcess.h"
#include "plugin/EditorLibraryAbi.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

using editorlink::EKind;
using Clock = std::chrono::steady_clock;

namespace
{
// What a host leaves in its environment for its own toolkit or its own libraries, which would break the
// editor process's (Ardour points GTK 2's paths at its bundle; GTK 3 reading them fails).
const std::vector<std::string> kHostLeftovers = {
    "GTK_PATH",   "GTK2_RC_FILES", "GTK_MODULES", "GTK_IM_MODULE_FILE", "GDK_PIXBUF_MODULE_FILE",
    "LD_PRELOAD", "LD_AUDIT"};

constexpr std::size_t kReceiveChunk = 64 * 1024;
// How long a process that closed the link is given to end, so that the log can say how it ended.
constexpr int kReasonWaitMs = 100;

// The phrase begins with a verb because callers put a subject in front, as in "the editor process
// " followed by "exited with code 3".
std::string DescribeExit(const ProcessExit& exit)
{
    // A negative code means the status could not be had, so it is tested before the code is read
    // as a signal number or an exit status.
    if (exit.code < 0)
        return "ended (reaped elsewhere)";
    if (exit.signalled)
        return std::string("was killed by signal ") + std::to_string(exit.code) + " (" +
               strsignal(exit.code) + ")";
    return "exited with code " + std::to_string(exit.code);
}

// Rounded up: a wait cut short to the millisecond below would wake before the time and spin on zero-length
// waits for the rest of it, every poll period.
int MillisecondsUntil(Clock::time_point when)
{
    // With 3.2 ms left this gives 4; a time already past gives 0, never a negative number, which
    // the wait would take as "no limit".
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

CEditorProcess::CEditorProcess(CPlugIn& plugIn, std::string programPath)
    : m_plugIn(plugIn), m_programPath(std::move(programPath)),
      m_pLinkEnd(std::make_unique<CPlugInLinkEnd>(plugIn))
{
}

CEditorProcess::~CEditorProcess()
{
    // After an earlier Close or Quit both calls do nothing of consequence: the first end request
    // is kept and the thread is no longer joinable.
    RequestEnd(EKind::kQuit);
    Join();
}

bool CEditorProcess::Start(std::string& error)
{
    if (!m_wake.IsOpen())
    {
        error = std::string("cannot make the link thread's wake-up: ") + std::strerror(errno);
        return false;
    }
    // Call Start once per object: m_state never returns to kStarting, and assigning over a thread
    // that is still joinable would terminate the host.
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(m_lock);
    // The spawn answers at once: a missing program is known before the thread goes on.
    m_changed.wait(lock, [this] { return m_state != EState::kStarting; });
    if (m_state == EState::kRunning)
        return true;
    error = m_startError;
    lock.unlock();
    // Run returns right after it has published a failed start, so this join is short. It leaves
    // m_thread unjoinable for the destructor.
    Join();
    return false;
}

pid_t CEditorProcess::Pid() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pid;
}

bool CEditorProcess::Open(editorlink::FullState state, const editorlink::OpenRequest& request,
                          editorlink::EditorRect& rect, std::string& error)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_openState = std::move(state);
    m_openRequest = request;
    m_openRequested = true;
    // Cleared in the same locked section that sets the request, so the wait below can be satisfied
    // only by an answer that arrives after it.
    m_answer = EAnswer::kNone;
    lock.unlock();
    m_wake.Send();
    lock.lock();
    const bool answered =
        m_changed.wait_for(lock, std::chrono::milliseconds(kOpenTimeoutMs),
                           [this] { return m_answer != EAnswer::kNone || m_state == EState::kEnded; });
    // The answer is looked at before the state, so an editor that answered and then died still
    // gives its own answer. On a timeout the process is left running; the caller ends it by
    // destroying this object.
    if (m_answer == EAnswer::kOpened)
    {
        rect = m_rect;
        return true;
    }
    if (m_answer == EAnswer::kFailed)
        error = "the editor process could not open the editor: " + m_failure;
    else if (m_state == EState::kEnded)
        error = "the editor process " + m_endReason;
    else if (!answered)
        error = "the editor process did not answer within " + std::to_string(kOpenTimeoutMs) + " ms";
    return false;
}

void CEditorProcess::Close()
{
    RequestEnd(EKind::kCloseEditor);
    Join();
}

void CEditorProcess::Quit()
{
    RequestEnd(EKind::kQuit);
    Join();
}

void CEditorProcess::RequestEnd(EKind kind)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // kHello stands for "nothing asked yet", so the first request wins: a kQuit from the
        // destructor does not replace the kCloseEditor of an earlier Close.
        if (m_endRequest == EKind::kHello)
            m_endRequest = kind;
    }
    // Before an editor is opened Serve sleeps without a time limit, so without this signal the
    // request could go unnoticed.
    m_wake.Send();
}

void CEditorProcess::Join()
{
    // Must be called without m_lock held: the link thread takes that lock on its way out, and the
    // two would wait for each other.
    if (m_thread.joinable())
        m_thread.join();
}

void CEditorProcess::TakeHostEdits(std::vector<editorlink::HostEdit>& edits)
{
    edits.clear();
    std::lock_guard<std::mutex> lock(m_lock);
    // The swap hands over the whole queue in order and leaves an empty one, holding the lock for a
    // moment only, however many gestures are queued.
    edits.swap(m_edits);
}

bool CEditorProcess::HasEnded() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state == EState::kEnded;
}

bool CEditorProcess::EndedUnexpectedly(std::string& why) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Filled in whatever the result: it is empty while the process runs and after an end that went
    // as asked.
    why = m_endReason;
    return m_state == EState::kEnded && m_endedUnexpectedly;
}

void CEditorProcess::Run()
{
    LocalSocketPair socket;
    SpawnedProcess child;
    std::string error;
    bool started = socket.IsOpen();
    if (!started)
        error = "cannot make the link: " + socket.Error();
    else
    {
        EnvironmentEdits edits;
        edits.remove = kHostLeftovers;
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        // The host's own tunables are kept and ours appended: "a=1" becomes "a=1:" plus our entry.
        // An empty variable counts as unset, which avoids a leading colon.
        edits.set.emplace_back("GLIBC_TUNABLES", tunables != nullptr && *tunables != '\0'
                                                     ? std::string(tunables) + ":" + editorlib::kProcessMallocTunable
                                                     : std::string(editorlib::kProcessMallocTunable));
        started = child.Start(m_programPath, {}, edits, socket.ChildEnd(), error);
        // The child holds its copy now; without ours, its death reads as the end of the stream here.
        socket.CloseChildEnd();
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_state = started ? EState::kRunning : EState::kEnded;
        m_startError = error;
        // Not reset when the process ends, so that the owner can still name it in the log.
        m_pid = started ? child.Pid() : -1;
    }
    m_changed.notify_all();
    if (!started)
        return;

    const std::string why = Serve(child, socket);
    // Whatever ended the link, the process does not outlive it: killed if it still runs, reaped in any case.
    child.Kill();
    {
        // Published only after Kill, so whoever sees kEnded knows the process is already gone. An
        // empty reason marks an end that went as asked.
        std::lock_guard<std::mutex> lock(m_lock);
        m_state = EState::kEnded;
        m_endedUnexpectedly = !why.empty();
        m_endReason = why;
    }
    m_changed.notify_all();
}

std::string CEditorProcess::Serve(SpawnedProcess& child, LocalSocketPair& socket)
{
    CEditorLinkReader reader(editorlink::kToPlugIn, m_pLinkEnd->GetIdentity());
    CEditorLinkWriter writer(m_pLinkEnd->GetIdentity());
    // Queued before the loop looks at any request, so the hello is the first record on the stream.
    writer.WriteHello(static_cast<std::uint32_t>(getpid()));
    std::vector<std::uint8_t> received(kReceiveChunk);
    bool polling = false;
    bool ending = false;
    bool peerClosed = false;
    Clock::time_point nextPoll;
    Clock::time_point exitDeadline;
    std::vector<editorlink::HostEdit> edits;

    for (;;)
    {
        // What the GUI thread asked for.
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_openRequested)
            {
                m_openRequested = false;
                const editorlink::FullState state = std::move(m_openState);
                const editorlink::OpenRequest request = m_openRequest;
                // The lock is let go while the state is written: GUI calls are not held up by a
                // large bank, and m_lock and m_linkEndLock are never held together here.
                lock.unlock();
                bool stateSent = false;
                {
                    std::lock_guard<std::mutex> linkEndLock(m_linkEndLock);
                    stateSent = m_pLinkEnd->SendFullState(writer, state);
                }
                // Returning makes Run kill the process and publish kEnded, which wakes the waiting
                // Open with this reason.
                if (!stateSent)
                    return "cannot be given the plug-in's state: its bank is larger than the link carries";
                editorlink::WriteOpenEditor(writer, request);
                polling = true;
                nextPoll = Clock::now() + std::chrono::milliseconds(kPollPeriodMs);
                lock.lock();
            }
            // The ending flag makes sure the request is written once. An open taken in the same
            // pass is written ahead of it.
            if (m_endRequest != EKind::kHello && !ending)
            {
                editorlink::WriteEmpty(writer, m_endRequest);
                ending = true;
                polling = false;
                exitDeadline = Clock::now() + std::chrono::milliseconds(kExitTimeoutMs);
            }
        }
        if (polling && Clock::now() >= nextPoll)
        {
            std::lock_guard<std::mutex> lock(m_linkEndLock);
            m_pLinkEnd->Poll(writer);
            // The schedule keeps its beat when slightly late: due at 100 and run at 103, the next
            // is 125. Run at 160, 125 is already past, so the next becomes 185.
            nextPoll += std::chrono::milliseconds(kPollPeriodMs);
            if (nextPoll < Clock::now()) // a late wake-up does not make a burst of polls
                nextPoll = Clock::now() + std::chrono::milliseconds(kPollPeriodMs);
        }

        // Send what the socket takes now; the rest when poll says it can take more.
        while (!peerClosed && writer.GetPendingSize() > 0)
        {
            std::size_t moved = 0;
            const SocketStatus status = socket.SendSome(writer.GetPending(), writer.GetPendingSize(), moved);
            if (status == SocketStatus::kDone)
                writer.Consume(moved);
            else if (status == SocketStatus::kWouldBlock)
                break;
            else if (status == SocketStatus::kClosed)
                peerClosed = true;
            else
                return "broke the link: " + socket.Error();
        }

        // The nearest deadline decides: -1 before an open, the time to the next poll while the
        // editor is open, and what is left of kExitTimeoutMs once an end was asked for.
        int timeoutMs = -1;
        if (polling)
            timeoutMs = MillisecondsUntil(nextPoll);
        if (ending)
            timeoutMs = timeoutMs < 0 ? MillisecondsUntil(exitDeadline)
                                      : std::min(timeoutMs, MillisecondsUntil(exitDeadline));
        DescriptorWatch watches[3];
        // A closed socket would report itself ready every time and turn the sleep into a busy
        // loop, so it is no longer watched.
        watches[0].fd = peerClosed ? -1 : socket.OwnEnd();
        // Asked for only with bytes left over, since a socket with room is writable at once and
        // would end every wait.
        watches[0].wantWrite = writer.GetPendingSize() > 0;
        watches[1].fd = child.PidFd();
        watches[2].fd = m_wake.Fd();
        WaitForDescriptors(watches, 3, timeoutMs);
        // Cleared before the next pass reads the requests: one made after this point signals again
        // and cannot be lost.
        if (watches[2].readable)
            m_wake.Clear();

        if (watches[0].readable && !peerClosed)
        {
            for (;;)
            {
                std::size_t moved = 0;
                const SocketStatus status = socket.ReceiveSome(received.data(), received.size(), moved);
                if (status == SocketStatus::kDone)
                    reader.Feed(received.data(), moved);
                else if (status == SocketStatus::kClosed)
                {
                    reader.FeedEnd();
                    peerClosed = true;
                    break;
                }
                else if (status == SocketStatus::kWouldBlock)
                    break;
                else
                    return "broke the link: " + socket.Error();
            }
        }
        // Records are handled even when the stream has just closed, so the last gestures and
        // answers before an exit still count.
        EditorLinkRecord record;
        while (reader.Next(record))
        {
            switch (record.kind)
            {
            case EKind::kValues:
            case EKind::kText:
            case EKind::kProgram:
            case EKind::kProgramName:
            case EKind::kChunk:
            case EKind::kModuleStream:
            case EKind::kMidiRequest:
            case EKind::kNote:
            case EKind::kRecorder:
            {
                std::lock_guard<std::mutex> lock(m_linkEndLock);
                m_pLinkEnd->OnRecord(record);
                break;
            }
            case EKind::kBeginEdit:
            case EKind::kAutomate:
            case EKind::kEndEdit:
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // With 4096 entries queued an automate is dropped, but a begin or an end is still
                // added, so the queue can grow somewhat past the limit.
                if (m_edits.size() < kMaxQueuedEdits || record.kind != EKind::kAutomate)
                    m_edits.push_back(editorlink::ReadHostEdit(record));
                break;
            }
            case EKind::kOpened:
            case EKind::kOpenFailed:
            {
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_answer = record.kind == EKind::kOpened ? EAnswer::kOpened : EAnswer::kFailed;
                    if (record.kind == EKind::kOpened)
                        m_rect = editorlink::ReadOpened(record);
                    else
                        m_failure = editorlink::ReadOpenFailed(record);
                }
                m_changed.notify_all();
                break;
            }
            default:
                // Hello was checked by the reader; the other kinds are for later steps of the link.
                break;
            }
        }
        // Checked after the loop, so the good records that came before the damage have been
        // applied.
        if (reader.IsBroken())
            return "broke the link: " + reader.GetError();

        if (watches[1].readable)
        {
            // While ending, code 0 or -1 gives an empty reason and code 3 gives "exited with code
            // 3". If nobody asked, even code 0 is reported, as an unexpected end.
            const ProcessExit exit = child.WaitExit(0);
            if (exit.ended)
                // Asked to end, it exited cleanly (or a host's handler of every child took its status).
                return ending && !exit.signalled && exit.code <= 0 ? std::string() : DescribeExit(exit);
        }
        // A link closed while ending is normal; the loop then goes on until the process exits or
        // the deadline passes.
        if (peerClosed && !ending)
        {
            // Its end usually follows at once and says more than the socket does.
            const ProcessExit exit = child.WaitExit(kReasonWaitMs);
            return "closed the link" + (exit.ended ? " and " + DescribeExit(exit) : std::string());
        }
        // Reached only if the exit check above did not return, so a process that ended just in
        // time is not reported as hanging. The kill itself is done by Run.
        if (ending && Clock::now() >= exitDeadline)
            return "did not end within " + std::to_string(kExitTimeoutMs) +
                   " ms of being asked to and was killed";
    }
}
