// A stand-in for the editor process, started by the plug-in in the tests instead of the real one. It speaks
// the link as the editor process does and behaves as VIRMOL_TEST_STAND_IN says:
//   well       takes the state, answers an open with Opened 870 x 650, then drags host parameter 4:
//   BeginEdit,
//              four rising Automate values each with its Values record, EndEdit; exits 0 at CloseEditor,
//              Quit or the link's end
//   restless   as well, then drags host parameter 4 on and on, a step every few milliseconds, until it ends
//   halfdrag   as well, but exits with code 5 in the middle of the drag, after its first Automate
//   malformed  as well until the open is answered, then sends a record of no kind
//   refuses    answers an open with OpenFailed
//   stranger   says Hello with the identity of another engine
//   exit       exits with code 3 at once, before its Hello
//   silent     sends its Hello and never anything else; ignores CloseEditor and Quit
// Unset means well. Every step it takes goes as a line to the file VIRMOL_TEST_STAND_IN_REPORT:
//   pid <pid>, state <program> <chunk bytes>, open <window>, dragged, value <host index> <normalised value>,
//   close, quit.
//
// Threads: the main thread reads the link and answers; a second one builds the engine that numbers the
// parameters (longer than an open may wait on a loaded machine under the sanitizers) and drags once the
// editor is open. The writer is shared under a lock.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/link/CEditorLinkPayload.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "engine/instance/link/CParameterSlotTable.h"
#include "engine/instance/link/EditorLinkSession.h"
#include "engine/instance/link/EditorLinkValues.h"
#include "tests/support/TestEnv.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
constexpr int kLinkFd = 3;
constexpr int kDraggedParameter = 4;
constexpr float kDragValues[] = {0.2f, 0.4f, 0.6f, 0.8f};

std::FILE* g_report = nullptr;
std::mutex g_reportLock;

void Report(const std::string& line)
{
    std::lock_guard<std::mutex> hold(g_reportLock);
    if (g_report == nullptr)
        return;
    std::fprintf(g_report, "%s\n", line.c_str());
    std::fflush(g_report);
}

bool ReadExactly(void* bytes, std::size_t count)
{
    auto* to = static_cast<std::uint8_t*>(bytes);
    while (count > 0)
    {
        const ssize_t got = read(kLinkFd, to, count);
        if (got <= 0)
            return false;
        to += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

void Send(CEditorLinkWriter& writer)
{
    while (writer.GetPendingSize() > 0)
    {
        const ssize_t sent = write(kLinkFd, writer.GetPending(), writer.GetPendingSize());
        if (sent <= 0)
            std::_Exit(0); // the plug-in is gone
        writer.Consume(static_cast<std::size_t>(sent));
    }
}

// The plug-in's Hello comes first and names its engine, which is this one's (the same build): the stand-in
// takes the identity from it, so that it can answer before its own engine is built.
bool ReadPeerIdentity(CEditorLinkReader*& reader, editorlink::EngineIdentity& identity)
{
    std::uint8_t hello[editorlink::kHeaderSize + 24];
    if (!ReadExactly(hello, sizeof hello))
        return false;
    CEditorLinkPayload fields(hello + editorlink::kHeaderSize, sizeof hello - editorlink::kHeaderSize);
    fields.U32(); // magic and protocol version: the reader checks them
    fields.U32();
    const CPlugInDescriptor descriptor = MakeVirmolDescriptor();
    identity.plugInVersion = fields.U32();
    identity.slotCount = fields.U32();
    identity.layoutHash = fields.U32();
    identity.programCount = descriptor.m_numPrograms;
    identity.hostParameterCount = descriptor.m_numParams;
    reader = new CEditorLinkReader(editorlink::kToEditor, identity);
    reader->Feed(hello, sizeof hello);
    return true;
}

class StandIn
{
public:
    StandIn(const std::string& mode, const editorlink::EngineIdentity& identity)
        : m_mode(mode), m_writer(identity), m_engineThread([this] { BuildEngineAndDrag(); })
    {
        m_engineThread.detach(); // the process ends with std::_Exit or a return from main, never joins it
    }

    void SendHello()
    {
        std::lock_guard<std::mutex> hold(m_writerLock);
        m_writer.WriteHello(static_cast<std::uint32_t>(getpid()));
        Send(m_writer);
    }

    // Answers one record; false when the stand-in is to end.
    bool OnRecord(const EditorLinkRecord& record)
    {
        switch (record.kind)
        {
        case editorlink::EKind::kFullState:
        {
            const editorlink::FullState state = editorlink::ReadFullState(record);
            Report("state " + std::to_string(state.program) + " " + std::to_string(state.bankChunk.size()));
            return true;
        }
        case editorlink::EKind::kOpenEditor:
        {
            Report("open " + std::to_string(editorlink::ReadOpenEditor(record).window));
            std::lock_guard<std::mutex> hold(m_writerLock);
            if (m_mode == "refuses")
            {
                editorlink::WriteOpenFailed(m_writer, "no window to open into");
                Send(m_writer);
                return true;
            }
            editorlink::WriteOpened(m_writer, editorlink::EditorRect{0, 0, 650, 870});
            Send(m_writer);
            if (m_mode == "malformed")
            {
                const std::uint8_t noKind[12] = {0xFF, 0x7F};
                return write(kLinkFd, noKind, sizeof noKind) == static_cast<ssize_t>(sizeof noKind);
            }
            m_opened = true;
            m_changed.notify_all();
            return true;
        }
        case editorlink::EKind::kValues:
            ReportValues(record);
            return true;
        case editorlink::EKind::kCloseEditor:
            Report("close");
            return false;
        case editorlink::EKind::kQuit:
            Report("quit");
            return false;
        default:
            return true;
        }
    }

private:
    void ReportValues(const EditorLinkRecord& record)
    {
        // Values that come before the engine is built are not reported; the tests wait for the drag first.
        if (!m_engineReady.load())
            return;
        std::uint32_t ack = 0;
        int unknown = 0;
        for (const editorlink::SlotValue& value : editorlink::ReadValues(record, *m_pSlots, ack, unknown))
        {
            const CParameter* parameter = m_pSlots->ParameterAt(value.slot);
            const int index = parameter->GetAutomatableIndex();
            if (index >= 0) // as the host sees it: normalised
                Report("value " + std::to_string(index) + " " +
                       std::to_string(parameter->ValueToNormalised(value.value)));
        }
    }

    // One step of a drag: the gesture's value and the stored value, as the editor sends them.
    void DragStep(const CParameter& dragged, float value)
    {
        editorlink::WriteHostEdit(m_writer, {editorlink::EKind::kAutomate, kDraggedParameter, value});
        editorlink::WriteValues(m_writer, 0, *m_pSlots,
                                {{m_pSlots->SlotOf(dragged), dragged.NormalisedToValue(value),
                                  editorlink::kMarksProgramChanged}});
    }

    void BuildEngineAndDrag()
    {
        m_pEngine = testsupport::MakePlugIn();
        m_pSlots = std::make_unique<CParameterSlotTable>(*m_pEngine->GetParamContainerMgr());
        m_engineReady = true;
        const CParameter& dragged =
            *m_pEngine->GetParamContainerMgr()->GetAutomatableParameter(kDraggedParameter);
        {
            std::unique_lock<std::mutex> lock(m_writerLock);
            m_changed.wait(lock, [this] { return m_opened; });
            editorlink::WriteHostEdit(m_writer, {editorlink::EKind::kBeginEdit, kDraggedParameter, 0.0f});
            if (m_mode == "halfdrag")
            {
                DragStep(dragged, kDragValues[0]);
                Send(m_writer);
                std::_Exit(5);
            }
            for (const float value : kDragValues)
                DragStep(dragged, value);
            editorlink::WriteHostEdit(m_writer, {editorlink::EKind::kEndEdit, kDraggedParameter, 0.0f});
            Send(m_writer);
        }
        Report("dragged");
        for (int step = 0; m_mode == "restless"; ++step)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            std::lock_guard<std::mutex> hold(m_writerLock);
            DragStep(dragged, static_cast<float>(step % 100) / 100.0f);
            Send(m_writer);
        }
    }

    const std::string m_mode;
    std::mutex m_writerLock;
    std::condition_variable m_changed;
    CEditorLinkWriter m_writer; // under m_writerLock
    bool m_opened = false;      // under m_writerLock
    std::unique_ptr<CPlugIn> m_pEngine;
    std::unique_ptr<CParameterSlotTable> m_pSlots;
    std::atomic<bool> m_engineReady{false};
    std::thread m_engineThread;
};
} // namespace

int main()
{
    // As the editor process: it ends with the thread of the plug-in that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 0;
    const char* modeVariable = std::getenv("VIRMOL_TEST_STAND_IN");
    const std::string mode = modeVariable != nullptr ? modeVariable : "well";
    if (const char* path = std::getenv("VIRMOL_TEST_STAND_IN_REPORT"))
        g_report = std::fopen(path, "a");
    Report("pid " + std::to_string(getpid()));
    if (mode == "exit")
        return 3;

    // Blocking reads and writes: the plug-in made the socket non-blocking for its own end's sake.
    fcntl(kLinkFd, F_SETFL, fcntl(kLinkFd, F_GETFL) & ~O_NONBLOCK);
    CEditorLinkReader* reader = nullptr;
    editorlink::EngineIdentity identity;
    if (!ReadPeerIdentity(reader, identity))
        return 0;
    if (mode == "stranger") // an engine of another build
        identity.layoutHash ^= 1;
    // Never deleted: the engine's thread may still run when the process ends.
    auto* standIn = new StandIn(mode, identity);
    standIn->SendHello();

    char bytes[65536];
    for (;;)
    {
        const ssize_t count = read(kLinkFd, bytes, sizeof bytes);
        if (count <= 0)
            std::_Exit(0);
        reader->Feed(bytes, static_cast<std::size_t>(count));
        EditorLinkRecord record;
        while (reader->Next(record))
            if (mode != "silent" && !standIn->OnRecord(record))
                std::_Exit(0);
        if (reader->IsBroken())
        {
            Report("broken " + reader->GetError());
            std::_Exit(4);
        }
    }
}
