#include "editorprocess/CMirrorEditor.h"

#include "editorprocess/CEditorProcessLink.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/CPlugInDescriptor.h"
#include "engine/instance/link/CEditorLinkPayload.h"
#include "engine/instance/link/CMirrorLinkEnd.h"
#include "gui/env/GuiToolkit.h"
#include "gui/main/CPlugInGuiEnv.h"

#include <wx/app.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace
{
constexpr const char* kProgramName = "Virmol.editor-process";
// GTK's switches for its OpenGL support, read when it starts.
constexpr const char* kToolkitGlVariable = "GDK_GL";
// The host version the mirror is told: the format's own.
constexpr vst::intptr kHostVersion = 2400;

// The one process of this program; the host callback has no other way to it.
CMirrorEditor* g_pProcess = nullptr;

// The mirror's end of the link, which also says when the editor set a value, so that it goes out at once.
class CEditorLinkEnd : public CMirrorLinkEnd
{
public:
    CEditorLinkEnd(CAEEnv& mirror, std::function<void()> onEdit)
        : CMirrorLinkEnd(mirror), m_onEdit(std::move(onEdit))
    {
    }
    void OnEditorValue(const CParameter& /*parameter*/) override { m_onEdit(); }

private:
    std::function<void()> m_onEdit;
};

// The plug-in's instance as the plug-in builds it, but without the factory programs (the plug-in's full state
// brings its bank before the editor opens) and without the effects' delay memory (no block runs on it). Null
// when it cannot be built.
CPlugIn* BuildMirror(vst::audioMasterCallback hostCallback)
{
    try
    {
        CPlugInDescriptor descriptor = MakeVirmolDescriptor();
        descriptor.m_factoryBank = false;
        descriptor.m_rendersAudio = false;
        return new CPlugIn(hostCallback, descriptor);
    }
    catch (...)
    {
        return nullptr;
    }
}

void SayOnStandardError(const std::string& line)
{
    std::fprintf(stderr, "%s: %s\n", kProgramName, line.c_str());
    std::fflush(stderr);
}
} // namespace

int CMirrorEditor::Run(int fd)
{
    std::string reason;
    // The editor draws without OpenGL: the toolkit need not load and probe the GL libraries at its start
    // (tens of milliseconds, and far more on a display's first GL client). Programs the editor starts get
    // the environment as it was.
    const bool glSet = std::getenv(kToolkitGlVariable) != nullptr;
    if (!glSet)
        setenv(kToolkitGlVariable, "disable", 1);
    const bool started = guitoolkit::Start(false, reason);
    if (!glSet)
        unsetenv(kToolkitGlVariable);
    if (!started)
    {
        SayOnStandardError("no editor: " + reason);
        return CEditorProcessLink::kBrokenCode;
    }
    // Lives until the process ends from inside the loop.
    auto* process = new CMirrorEditor;
    g_pProcess = process;
    if (!process->Build(fd, reason))
    {
        SayOnStandardError(reason);
        return CEditorProcessLink::kBrokenCode;
    }
    wxTheApp->SetExitOnFrameDelete(false);
    wxTheApp->MainLoop();
    // The loop ends only through EndProcess.
    return CEditorProcessLink::kBrokenCode;
}

CMirrorEditor::~CMirrorEditor() = default;

bool CMirrorEditor::Build(int fd, std::string& reason)
{
    m_pMirror = BuildMirror(&CMirrorEditor::HostCallback);
    if (m_pMirror == nullptr)
    {
        reason = "the engine's instance cannot be built";
        return false;
    }
    m_pLinkEnd = std::make_unique<CEditorLinkEnd>(*m_pMirror, [this] { FlushSoon(); });
    m_pLink = std::make_unique<CEditorProcessLink>(
        fd, m_pLinkEnd->GetIdentity(), [this](const EditorLinkRecord& record) { OnRecord(record); },
        [this](int exitCode, const std::string& line) { EndProcess(exitCode, line); });
    // The Hello goes out as soon as the engine is there; the records that come meanwhile wait for the loop.
    if (!m_pLink->Start(reason))
        return false;
    m_pMirror->SetEditor(new CPlugInGuiEnv(m_pMirror, false));
    Start(kFlushPeriodMs);
    return true;
}

void CMirrorEditor::OnRecord(const EditorLinkRecord& record)
{
    switch (record.kind)
    {
    case editorlink::EKind::kFullState:
        m_pLinkEnd->OnRecord(record);
        m_hasState = true;
        break;
    case editorlink::EKind::kUiMessage:
        // A message box runs a loop of its own: not inside the socket's handler, which would be entered
        // again by the records that come meanwhile.
        wxTheApp->CallAfter([this, message = record] { m_pLinkEnd->OnRecord(message); });
        break;
    case editorlink::EKind::kOpenEditor:
        OpenEditor(record);
        break;
    case editorlink::EKind::kHostKey:
        AnswerHostKey(record);
        break;
    case editorlink::EKind::kCloseEditor:
        if (AEffEditor* editor = m_pMirror->getEditor())
            editor->close();
        EndProcess(CEditorProcessLink::kEndedCode, "");
        break;
    case editorlink::EKind::kQuit:
        EndProcess(CEditorProcessLink::kEndedCode, "");
        break;
    default:
        // Whatever else changed in the plug-in (values, programs, names, banks, texts, MIDI bindings, the host's
        // time, the recorder's state) is the link end's to apply; Hello was checked by the reader.
        m_pLinkEnd->OnRecord(record);
        break;
    }
}

void CMirrorEditor::OpenEditor(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    const std::uint64_t window = in.U64();
    const std::uint32_t knobMode = in.U32();
    AEffEditor* editor = m_pMirror->getEditor();
    editor->setKnobMode(static_cast<vst::int32>(knobMode));
    // The same call as a host's effEditOpen in the plug-in's own process, with the host's X11 window id.
    editor->open(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)));
    vst::ERect* rect = nullptr;
    CEditorLinkWriter& writer = m_pLink->Writer();
    if (editor->isOpen() && editor->getRect(&rect) && rect != nullptr)
    {
        writer.Begin(editorlink::EKind::kOpened);
        writer.PutI16(rect->top);
        writer.PutI16(rect->left);
        writer.PutI16(rect->bottom);
        writer.PutI16(rect->right);
    }
    else
    {
        char text[96];
        std::snprintf(text, sizeof(text), "the editor did not open in window 0x%llx (see the instance's log)",
                      static_cast<unsigned long long>(window));
        writer.Begin(editorlink::EKind::kOpenFailed);
        writer.PutBytes(std::string(text));
    }
    writer.End();
    m_pLink->Send();
}

void CMirrorEditor::AnswerHostKey(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    const bool down = in.U8() != 0;
    vst::VstKeyCode key{};
    key.character = in.I32();
    key.virt = in.U8();
    key.modifier = in.U8();
    const std::uint32_t request = in.U32();
    AEffEditor* editor = m_pMirror->getEditor();
    const bool consumed = down ? editor->onKeyDown(key) : editor->onKeyUp(key);
    CEditorLinkWriter& writer = m_pLink->Writer();
    writer.Begin(editorlink::EKind::kKeyAnswer);
    writer.PutU32(request);
    writer.PutU8(consumed ? 1 : 0);
    writer.End();
    m_pLink->Send();
}

void CMirrorEditor::Notify()
{
    Flush();
}

void CMirrorEditor::Flush()
{
    m_flushPosted = false;
    if (m_pLink->HasEnded() || !m_hasState)
        return;
    m_pLinkEnd->Flush(m_pLink->Writer());
    m_pLink->Send();
}

void CMirrorEditor::FlushSoon()
{
    if (m_flushPosted)
        return;
    m_flushPosted = true;
    wxTheApp->CallAfter([this] { Flush(); });
}

void CMirrorEditor::EndProcess(int exitCode, const std::string& line)
{
    if (!line.empty())
        SayOnStandardError("link ended: " + line);
    // The instance's log keeps what it wrote; nothing else of the instance needs an orderly end.
    if (m_pMirror != nullptr)
        m_pMirror->FlushLog();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

vst::intptr CMirrorEditor::HostCallback(vst::AEffect* /*effect*/, vst::int32 opcode, vst::int32 index,
                                         vst::intptr /*value*/, void* /*ptr*/, float option)
{
    return g_pProcess != nullptr ? g_pProcess->OnHostCall(opcode, index, option) : 0;
}

vst::intptr CMirrorEditor::OnHostCall(vst::int32 opcode, vst::int32 index, float option)
{
    switch (opcode)
    {
    case vst::audioMasterVersion:
        return kHostVersion;
    case vst::audioMasterGetTime:
    {
        const editorlink::HostTime time =
            m_pLinkEnd != nullptr ? m_pLinkEnd->GetHostTime() : editorlink::HostTime{};
        m_timeInfo.sampleRate = time.sampleRate;
        m_timeInfo.tempo = time.tempo;
        m_timeInfo.timeSigNumerator = time.numerator;
        m_timeInfo.timeSigDenominator = time.denominator;
        m_timeInfo.flags = static_cast<vst::int32>(time.flags);
        return reinterpret_cast<vst::intptr>(&m_timeInfo);
    }
    case vst::audioMasterBeginEdit:
    case vst::audioMasterAutomate:
    case vst::audioMasterEndEdit:
    {
        if (m_pLink == nullptr || m_pLink->HasEnded())
            return 0;
        // The host's calls of a gauge drag go out as the editor makes them; the values the drag stored follow
        // right after.
        CEditorLinkWriter& writer = m_pLink->Writer();
        writer.Begin(opcode == vst::audioMasterBeginEdit ? editorlink::EKind::kBeginEdit
                     : opcode == vst::audioMasterEndEdit ? editorlink::EKind::kEndEdit
                                                         : editorlink::EKind::kAutomate);
        writer.PutI32(index);
        if (opcode == vst::audioMasterAutomate)
            writer.PutF32(option);
        writer.End();
        m_pLink->Send();
        FlushSoon();
        return 1;
    }
    default:
        return 0;
    }
}
