// A stand-in for the editor process, started by the plug-in in the tests instead of the real one. It speaks
// the link as the editor process does (Hello with the identity of its own engine, which is the plug-in's),
// and behaves as VIRMOL_TEST_STAND_IN says:
//   well       takes the state, answers an open with Opened 870 x 650, then drags host parameter 4:
//   BeginEdit,
//              four rising Automate values each with its Values record, EndEdit; exits 0 at CloseEditor, Quit
//              or the link's end
//   restless   as well, then drags host parameter 4 on and on, a step every few milliseconds, until it ends
//   malformed  as well until the open is answered, then sends a record of no kind
//   exit       exits with code 3 at once, before its Hello
//   silent     sends its Hello and never anything else; ignores CloseEditor and Quit
// Unset means well. Every step it takes goes as a line to the file VIRMOL_TEST_STAND_IN_REPORT:
//   pid <pid>, state <program> <chunk bytes>, open <window>, dragged, value <host index> <normalised value>,
//   close, quit.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "engine/instance/link/CParameterSlotTable.h"
#include "engine/instance/link/EditorLinkSession.h"
#include "engine/instance/link/EditorLinkValues.h"
#include "tests/support/TestEnv.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr int kLinkFd = 3;
constexpr int kDraggedParameter = 4;
constexpr float kDragValues[] = {0.2f, 0.4f, 0.6f, 0.8f};

std::FILE* g_report = nullptr;

void Report(const std::string& line)
{
    if (g_report == nullptr)
        return;
    std::fprintf(g_report, "%s\n", line.c_str());
    std::fflush(g_report);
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
    auto engine = testsupport::MakePlugIn();
    const CParameterSlotTable slots(*engine->GetParamContainerMgr());
    const editorlink::EngineIdentity identity = editorlink::IdentityOf(*engine, slots);
    CEditorLinkReader reader(editorlink::kToEditor, identity);
    CEditorLinkWriter writer(identity);
    writer.WriteHello(static_cast<std::uint32_t>(getpid()));
    Send(writer);

    const CParameter* dragged = engine->GetParamContainerMgr()->GetAutomatableParameter(kDraggedParameter);
    // Writes one step of a drag: the gesture's value and the stored value, as the editor sends them.
    const auto dragStep = [&](float value)
    {
        editorlink::WriteHostEdit(writer, {editorlink::EKind::kAutomate, kDraggedParameter, value});
        editorlink::WriteValues(
            writer, 0, slots,
            {{slots.SlotOf(*dragged), dragged->NormalisedToValue(value), editorlink::kMarksProgramChanged}});
    };
    bool restless = false;
    int step = 0;
    char bytes[65536];
    for (;;)
    {
        pollfd link{kLinkFd, POLLIN, 0};
        if (restless && poll(&link, 1, 3) == 0)
        {
            dragStep(static_cast<float>(++step % 100) / 100.0f);
            Send(writer);
            continue;
        }
        const ssize_t count = read(kLinkFd, bytes, sizeof bytes);
        if (count <= 0)
            return 0;
        reader.Feed(bytes, static_cast<std::size_t>(count));
        EditorLinkRecord record;
        while (reader.Next(record))
        {
            if (mode == "silent")
                continue;
            switch (record.kind)
            {
            case editorlink::EKind::kFullState:
            {
                const editorlink::FullState state = editorlink::ReadFullState(record);
                Report("state " + std::to_string(state.program) + " " +
                       std::to_string(state.bankChunk.size()));
                break;
            }
            case editorlink::EKind::kOpenEditor:
            {
                Report("open " + std::to_string(editorlink::ReadOpenEditor(record).window));
                editorlink::WriteOpened(writer, editorlink::EditorRect{0, 0, 650, 870});
                if (mode == "malformed")
                {
                    const std::uint8_t noKind[12] = {0xFF, 0x7F};
                    Send(writer);
                    if (write(kLinkFd, noKind, sizeof noKind) != static_cast<ssize_t>(sizeof noKind))
                        return 0;
                    break;
                }
                editorlink::WriteHostEdit(writer, {editorlink::EKind::kBeginEdit, kDraggedParameter, 0.0f});
                for (const float value : kDragValues)
                    dragStep(value);
                editorlink::WriteHostEdit(writer, {editorlink::EKind::kEndEdit, kDraggedParameter, 0.0f});
                Send(writer);
                Report("dragged");
                restless = mode == "restless";
                break;
            }
            case editorlink::EKind::kValues:
            {
                std::uint32_t ack = 0;
                int unknown = 0;
                for (const editorlink::SlotValue& value : editorlink::ReadValues(record, slots, ack, unknown))
                {
                    const CParameter* parameter = slots.ParameterAt(value.slot);
                    const int index = parameter->GetAutomatableIndex();
                    if (index >= 0) // as the host sees it: normalised
                        Report("value " + std::to_string(index) + " " +
                               std::to_string(parameter->ValueToNormalised(value.value)));
                }
                break;
            }
            case editorlink::EKind::kCloseEditor:
                Report("close");
                return 0;
            case editorlink::EKind::kQuit:
                Report("quit");
                return 0;
            default:
                break;
            }
            Send(writer);
        }
        if (reader.IsBroken())
        {
            Report("broken " + reader.GetError());
            return 4;
        }
    }
}
