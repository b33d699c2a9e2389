/*
 * Hosts one engine inside the program: creates it, drives it through its effect's dispatcher and
 * processReplacing, shows its editor in a frame and keeps its bank in a state file. MIDI messages
 * wait in a queue until FlushMidiEvents hands them to the engine for the block Process renders
 * next. RestoreStateAndOpenEditor comes first and records the restored state as saved; from then
 * on the frame's tick compares change marks and writes the bank once it rests.
 * CloseEditorAndSaveState writes it a last time. If the engine could not be created, m_pEffect
 * tells the methods that there is nothing to drive.
 */
#include "standalone/proxy/CPluginProxy.h"

#include "engine/core/programs/CProgramFileIO.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/CPlugIn.h"
#include "gui/controls/text/Latin1Text.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "platform/os/UserDataDirectory.h"
#include "plugin/createEffectInstance.h"
#include "standalone/frame/CHostPluginFrame.h"
#include "standalone/host/CHostConfiguration.h"
#include "standalone/host/CHostTimeInfo.h"
#include "standalone/host/CHostUi.h"
#include "standalone/proxy/CHostStateFile.h"

#include <wx/string.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>

namespace
{
constexpr vst::intptr kHostVersion = 1000;
// Includes the terminating zero, so a name has at most 23 bytes.
constexpr int kProgramNameBytes = 24;

// The time information before the audio system exists (tests of the proxy alone).
CHostTimeInfo g_idleTimeInfo;

// "12abc" gives 12; "", "abc", " 5" and "-3" give 0, because the first character has to be a
// digit. The test comes before strtol, which would accept leading blanks and a sign.
int LeadingDecimal(const std::string& text)
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) == 0)
        return 0;
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}
} // namespace

CPluginProxy::CPluginProxy(int instanceNumber, bool withEditor) : m_instanceNumber(instanceNumber)
{
    m_pMidiQueue = std::make_unique<MidiQueue>();
    m_pBlockEvents = std::make_unique<BlockEvents>();
    // FlushMidiEvents passes a BlockEvents to the engine as a VstEvents, so the count and the
    // pointer array must lie at the same offsets in both.
    static_assert(offsetof(BlockEvents, numEvents) == offsetof(vst::VstEvents, numEvents));
    static_assert(offsetof(BlockEvents, pointers) == offsetof(vst::VstEvents, events));
    m_pPlugIn = createEffectInstance(&CPluginProxy::HostCallback);
    if (m_pPlugIn == nullptr)
        return;
    m_pEffect = m_pPlugIn->getAeffect();
    // HostCallback is static and finds its proxy through this field, so it can count display
    // updates only from here on.
    m_pEffect->user = this;
    if (withEditor)
        m_pPlugIn->SetEditor(
            new CPlugInGuiEnv(m_pPlugIn, true)); // the program is the editor's wxWidgets host
    AllocateEventBuffers();
    // Resumed as any host resumes an instance it is about to render: the engine then hands changes made on
    // the main thread over to the audio thread rather than applying them under a running block.
    Dispatch(vst::effMainsChanged, 0, 1, nullptr);
    // The file's identity and counts come from the effect, so this has to follow the engine's
    // creation.
    m_pProgramFile = std::make_unique<CProgramFileIO>(CProgramFileIO::kFormatVersion, m_pEffect->uniqueID,
                                                      m_pEffect->version, m_pEffect->numPrograms,
                                                      m_pEffect->numParams, m_pPlugIn);
    // Keeps a reference to *m_pProgramFile, hence made after it and destroyed before it.
    m_pStateFile = std::make_unique<CHostStateFile>(*m_pProgramFile, StateFilePath());
}

CPluginProxy::~CPluginProxy()
{
    // Comes first because closing goes through OnEvent, which asks the still living engine for its
    // editor.
    CloseEditor();
    m_pStateFile.reset();
    m_pProgramFile.reset();
    Dispatch(vst::effMainsChanged, 0, 0, nullptr); // no block renders any more (the driver stopped first)
    // The engine deletes its editor with itself.
    delete m_pPlugIn;
}

// What the engine asks of its host. Opcodes not listed get 0, the usual answer for something a
// host does not support.
vst::intptr CPluginProxy::HostCallback(vst::AEffect* effect, vst::int32 opcode, vst::int32 /*index*/,
                                       vst::intptr /*value*/, void* /*ptr*/, float /*option*/)
{
    switch (opcode)
    {
    case vst::audioMasterVersion:
        return kHostVersion;
    case vst::audioMasterUpdateDisplay:
        // Unanswered as before; it only tells the state's saver that a bank or program may have changed.
        if (effect != nullptr && effect->user != nullptr)
            ++static_cast<CPluginProxy*>(effect->user)->m_displayUpdates;
        return 0;
    case vst::audioMasterGetTime:
    {
        // The engine receives the address of the time information rather than a copy, so what is
        // returned must outlive this call; the fallback is a global for that reason.
        CHostTimeInfo* current = CHostTimeInfo::Current();
        CHostTimeInfo& time = current != nullptr ? *current : g_idleTimeInfo;
        return reinterpret_cast<vst::intptr>(&time.info);
    }
    default:
        return 0;
    }
}

std::string CPluginProxy::StateFilePath()
{
    return GetUserDataDirectory() + "/" + kInstanceName + ".fxb";
}

// Gives 0 without an engine, so callers such as GetProgram and the destructor need no test of
// their own. A 0 may equally be the engine's own answer.
vst::intptr CPluginProxy::Dispatch(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                                   float option) const
{
    return m_pEffect != nullptr ? m_pEffect->dispatcher(m_pEffect, opcode, index, value, ptr, option) : 0;
}

// One zeroed buffer per channel: with 2 outputs and 512 frames, two vectors of 512 floats. Needs
// an engine, since the channel counts are read from m_pEffect; Process has checked that before it
// calls.
void CPluginProxy::AllocateAudioBuffers(long frames)
{
    m_blockSize = frames;
    const auto length = static_cast<size_t>(frames);
    m_inputs.assign(static_cast<size_t>(m_pEffect->numInputs), std::vector<float>(length, 0.0f));
    m_outputs.assign(static_cast<size_t>(m_pEffect->numOutputs), std::vector<float>(length, 0.0f));
    // The assignments above may have moved the samples, so the pointers handed to the engine are
    // collected afresh.
    m_inputPointers.clear();
    m_outputPointers.clear();
    for (auto& input : m_inputs)
        m_inputPointers.push_back(input.data());
    for (auto& output : m_outputs)
        m_outputPointers.push_back(output.data());
}

void CPluginProxy::AllocateEventBuffers()
{
    m_pBlockEvents->Reset();
}

void CPluginProxy::AddMidiEvent(const HostMidiRecord& record)
{
    // A full queue (more than a block can take) drops the message.
    if (m_pEffect != nullptr)
        m_pMidiQueue->Push(record.data);
}

// Moves queued messages into the event block and sends them in one call. At most kEventCapacity go
// at a time; the rest stay queued for the next flush.
void CPluginProxy::FlushMidiEvents()
{
    if (m_pEffect == nullptr)
        return;
    BlockEvents& block = *m_pBlockEvents;
    block.numEvents = 0;
    std::uint32_t data = 0;
    // The room is tested before Pop, so no message is taken from the queue without a place to put
    // it.
    while (block.numEvents < kEventCapacity && m_pMidiQueue->Pop(data))
    {
        // The status byte is the lowest: 0x643C90 becomes 0x90, 0x3C, 0x64, a note-on for key 60
        // at velocity 100.
        char* bytes = block.events[static_cast<size_t>(block.numEvents)].midiData;
        bytes[0] = static_cast<char>(data & 0xFF);
        bytes[1] = static_cast<char>((data >> 8) & 0xFF);
        bytes[2] = static_cast<char>((data >> 16) & 0xFF);
        bytes[3] = 0;
        ++block.numEvents;
    }
    if (block.numEvents > 0)
        Dispatch(vst::effProcessEvents, 0, 0, reinterpret_cast<vst::VstEvents*>(&block));
}

std::vector<std::uint32_t> CPluginProxy::PendingMidiData() const
{
    std::vector<std::uint32_t> data;
    // The mask keeps the three bytes FlushMidiEvents would send; the top byte is no part of the
    // message.
    m_pMidiQueue->ForEachQueued([&data](std::uint32_t message) { data.push_back(message & 0xFFFFFF); });
    return data;
}

void CPluginProxy::SetSampleRate(double rateHz)
{
    // This opcode takes the rate in the float argument, not in value.
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rateHz));
}

// Renders one block and returns the number of output channels. On 0, outputs is null and there is
// nothing to play. Otherwise outputs points to the proxy's own buffers, which stay valid until a
// block of another size replaces them.
long CPluginProxy::Process(long frames, float* const*& outputs)
{
    outputs = nullptr;
    if (m_pEffect == nullptr || frames <= 0)
        return 0;
    if (frames != m_blockSize)
        AllocateAudioBuffers(frames); // only when the driver's block size changed
    // processReplacing overwrites the outputs instead of adding to them, so they need no clearing
    // between blocks.
    m_pEffect->processReplacing(m_pEffect, m_inputPointers.data(), m_outputPointers.data(),
                                static_cast<vst::int32>(frames));
    outputs = m_outputPointers.data();
    return static_cast<long>(m_outputPointers.size());
}

void CPluginProxy::SetProgram(int program)
{
    // The program number travels in value; index is unused for this opcode.
    Dispatch(vst::effSetProgram, 0, program, nullptr);
}

int CPluginProxy::GetProgram() const
{
    return static_cast<int>(Dispatch(vst::effGetProgram, 0, 0, nullptr));
}

void CPluginProxy::SetProgramName(const std::string& name)
{
    char text[kProgramNameBytes] = {};
    // copy adds no terminator. Stopping one byte short leaves the last zero of the array in place;
    // a name of 30 bytes loses its last 7.
    name.copy(text, kProgramNameBytes - 1);
    Dispatch(vst::effSetProgramName, 0, 0, text);
}

std::string CPluginProxy::GetProgramName() const
{
    if (m_pEffect == nullptr)
        return "unknown";
    char text[kProgramNameBytes * 2] = {}; // room for an engine that writes a little past the name
    Dispatch(vst::effGetProgramName, 0, 0, text);
    // Ends the text at 23 bytes even if the engine filled the whole name field or wrote beyond it.
    text[kProgramNameBytes - 1] = 0;
    return text;
}

bool CPluginProxy::ProgramsAreChunks() const
{
    return m_pEffect != nullptr && (m_pEffect->flags & vst::effFlagsProgramChunks) != 0;
}

void CPluginProxy::ShowParameterProgramsUnsupported() const
{
    hostui::ShowBox("Parameter based programs not yet supported", "Unsupported");
}

// Reads a preset or bank file and gives it to the engine. An empty path leaves finding the file to
// m_pProgramFile.
bool CPluginProxy::LoadProgramFile(bool isPreset, const std::string& path)
{
    if (m_pEffect == nullptr)
        return false;
    if (!ProgramsAreChunks())
    {
        ShowParameterProgramsUnsupported();
        return false;
    }
    std::vector<unsigned char> chunk;
    // ReadFile sets this from what the file holds, so with a path given the content decides
    // between program and bank, not isPreset.
    bool isProgram = isPreset;
    const bool read = path.empty() ? m_pProgramFile->Load(chunk, isPreset)
                                   : m_pProgramFile->ReadFile(wxString::FromUTF8(path), chunk, isProgram);
    if (!read || chunk.empty())
        return false;
    // The name is stored beside a single program's chunk in the file, so it is set separately, on
    // the current program.
    if (isProgram)
        SetProgramName(m_pProgramFile->GetProgramName());
    // Index 1 applies the chunk to the current program, 0 to the whole bank.
    Dispatch(vst::effSetChunk, isProgram ? 1 : 0, static_cast<vst::intptr>(chunk.size()), chunk.data());
    return true;
}

bool CPluginProxy::SaveProgramFile(bool isPreset, const std::string& path)
{
    if (m_pEffect == nullptr)
        return false;
    if (!ProgramsAreChunks())
    {
        ShowParameterProgramsUnsupported();
        return false;
    }
    // The engine points this at memory of its own: it is not freed here, and is written out before
    // the engine is called for another chunk.
    void* chunk = nullptr;
    const vst::intptr size = Dispatch(vst::effGetChunk, isPreset ? 1 : 0, 0, &chunk);
    if (chunk == nullptr || size <= 0)
        return false;
    // Only a preset file carries a program name; a bank gets an empty one.
    const std::string name = isPreset ? GetProgramName() : std::string();
    const auto bytes = static_cast<std::int32_t>(size);
    return path.empty() ? m_pProgramFile->Save(chunk, bytes, isPreset, name)
                        : m_pProgramFile->WriteFile(wxString::FromUTF8(path), chunk, bytes, isPreset, name);
}

void CPluginProxy::SaveActiveProgram()
{
    CHostConfiguration::GetInstance()->WriteText(CHostConfiguration::kActiveProgramKey,
                                                 std::to_string(m_pEffect != nullptr ? GetProgram() : 0));
}

// With 64 programs, "63" selects the last one, while "64", "" and "abc" all select program 0.
void CPluginProxy::RestoreActiveProgram()
{
    int program =
        LeadingDecimal(CHostConfiguration::GetInstance()->ReadText(CHostConfiguration::kActiveProgramKey));
    // A setting from another bank size, or edited by hand: the first program rather than none.
    if (m_pEffect == nullptr || program < 0 || program >= m_pEffect->numPrograms)
        program = 0;
    SetProgram(program);
}

// True once the file's bank is in the engine, even if some programs came in incomplete. False
// leaves the engine with its factory bank, and the caller then chooses program 0.
bool CPluginProxy::RestoreState()
{
    std::vector<unsigned char> chunk;
    if (!m_pStateFile->Read(chunk))
        return false;
    const CProgramMgr& programs = *m_pPlugIn->GetProgramMgr();
    // The count runs on over successive reads, so only a difference across this one tells of
    // trouble in this file: 3 before and 5 after means a copy is kept, 3 and 3 means none.
    const unsigned notReadBefore = programs.GetProgramsNotReadInFull();
    // Called directly rather than through Dispatch because the result decides whether the file is
    // set aside.
    if (!m_pPlugIn->ReadChunk(chunk.data(), static_cast<vst::int32>(chunk.size()), false))
    {
        // A file whose header is intact around a damaged archive: the engine kept its factory bank.
        m_pStateFile->SetAside();
        return false;
    }
    // The next save would write the bank as this version holds it, without what it could not read.
    if (programs.GetProgramsNotReadInFull() != notReadBefore)
        m_pStateFile->KeepCopy(TakeIncompatibleWarning());
    return true;
}

// Fetches the program manager's pending warning as UTF-8 text for the box. Empty when none is
// pending; KeepCopy then shows its own text alone.
std::string CPluginProxy::TakeIncompatibleWarning() const
{
    std::string caption;
    if (!m_pPlugIn->GetProgramMgr()->TakeIncompatibleWarning(caption))
        return std::string();
    // Program names are Latin-1.
    return Latin1ToWx(caption).utf8_string() + " " + CProgramMgr::kIncompatibleText;
}

void CPluginProxy::RestoreStateAndOpenEditor()
{
    if (m_pEffect != nullptr)
    {
        if (!ProgramsAreChunks())
            ShowParameterProgramsUnsupported();
        else if (RestoreState())
            RestoreActiveProgram();
        else
            SetProgram(0);
        // Taken after the restore, so that the changes restoring itself makes do not count as
        // unsaved. A factory bank started without a file is likewise not written until something
        // changes or the program ends.
        m_saveSchedule.Saved(ChangeMark());
    }
    OpenEditor(nullptr);
}

// Needs an engine; both callers have tested m_pEffect.
CHostSaveSchedule::Mark CPluginProxy::ChangeMark() const
{
    const CProgramMgr* programs = m_pPlugIn->GetProgramMgr();
    return {programs->GetEditCount(), programs->GetCurProgram(), m_displayUpdates.load()};
}

// Writes the whole bank at once, without asking the schedule. False when there is no chunk to
// write, and when the state file refuses or fails.
bool CPluginProxy::SaveState()
{
    if (m_pEffect == nullptr || !ProgramsAreChunks())
        return false;
    void* chunk = nullptr;
    const vst::intptr size = Dispatch(vst::effGetChunk, 0, 0, &chunk);
    if (chunk == nullptr || size <= 0)
        return false;
    return m_pStateFile->Write(chunk, static_cast<std::int32_t>(size));
}

// Run at each tick of the frame. If a change is first seen at 0 s, a tick at 0.5 s does nothing
// and one at 1 s writes, provided the mark has not moved in between; each further move starts the
// second again.
void CPluginProxy::SaveStateWhenQuiet(CHostSaveSchedule::Clock::time_point now)
{
    if (m_pEffect == nullptr || !ProgramsAreChunks())
        return;
    const CHostSaveSchedule::Mark mark = ChangeMark();
    if (!m_saveSchedule.IsDue(mark, now))
        return;
    m_saveSchedule.Saved(mark); // taken before the write: an edit while it writes is saved a second later
    SaveState();
}

// For the program's end: the bank is written whatever the schedule says, so edits of the last
// second are included. The editor closes first, so the chunk is taken when it can change nothing
// more.
void CPluginProxy::CloseEditorAndSaveState()
{
    if (m_pEffect == nullptr)
        return;
    CloseEditor();
    if (!ProgramsAreChunks())
        return;
    SaveState();
    SaveActiveProgram();
}

void CPluginProxy::OpenEditor(wxWindow* parent)
{
    if (m_pFrame != nullptr)
        return;
    AEffEditor* editor = m_pPlugIn != nullptr ? m_pPlugIn->getEditor() : nullptr;
    // The cast of a null pointer gives null, so the one test below covers a missing engine, a
    // missing editor and an editor of another kind.
    auto* guiEnv = dynamic_cast<CGuiEnv*>(editor);
    if (guiEnv == nullptr)
        return; // no toolkit (tests without a display): nothing to show
    m_pFrame = new CHostPluginFrame(parent, guiEnv, m_pSystemMenu);
    m_pFrame->AddListener(this, -1);
    // The frame's tick holds a pointer to this proxy, so the frame must not outlive it; the
    // destructor closes the editor first.
    m_pFrame->SetTickWork([this] { SaveStateWhenQuiet(CHostSaveSchedule::Clock::now()); });
    editor->open(m_pFrame);
    // The engine supplies the rectangle; its width and height become the client area, so the
    // frame's borders and title come on top.
    vst::ERect* rect = nullptr;
    if (Dispatch(vst::effEditGetRect, 0, 0, &rect) != 0 && rect != nullptr)
        m_pFrame->SetClientSize(rect->right - rect->left, rect->bottom - rect->top);
    m_pFrame->SetTitle(wxString::FromUTF8(m_name));
    m_pFrame->Show();
}

// Only asks the frame to close, in a way it cannot veto. The teardown happens in OnEvent, which
// the frame's close event reaches, as it does when the user closes the window.
void CPluginProxy::CloseEditor()
{
    if (m_pFrame != nullptr)
        m_pFrame->Close(true);
}

int CPluginProxy::OnEvent(int event, int /*value*/, void* /*sender*/)
{
    if (event != CGuiPluginMainFrame::kCloseEvent)
        return 0;
    CHostPluginFrame* frame = m_pFrame;
    if (frame == nullptr)
        return 1;
    // Cleared before anything is closed: a second close event or a CloseEditor call during the
    // teardown finds null and does nothing, and OpenEditor can make a new frame later.
    m_pFrame = nullptr;
    AEffEditor* editor = m_pPlugIn != nullptr ? m_pPlugIn->getEditor() : nullptr;
    if (editor != nullptr && editor->isOpen())
        editor->close(); // destroys the main window and, in this wxWidgets host, the frame
    else
        frame->Destroy();
    return 1;
}
