// CAEEnv: programs and chunks, their files, the clipboard and the global settings.

#include "engine/instance/CAEEnv.h"

#include "engine/core/env/CEditorMirrorSink.h"
#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CAtomicFileWriter.h"
#include "engine/core/programs/CDataFile.h"
#include "engine/core/programs/CProgram.h"
#include "engine/core/programs/CProgramFileIO.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/programs/CVstChunk.h"
#include "engine/instance/vmHostText.h"
#include "platform/os/UserDataDirectory.h"

#include <algorithm>
#include <cstring>

// ---- Programs and chunks -------------------------------------------------------------------------------

void CAEEnv::setProgram(vst::int32 program)
{
    VstLogF("<- VST::setProgram(%d)", program);
    // Only a program the manager accepts reaches the base class and the mirror; the display is
    // refreshed either way.
    if (m_pProgramMgr->SetCurProgram(program))
    {
        AudioEffectX::setProgram(program);
        if (m_pMirrorSink != nullptr)
            m_pMirrorSink->OnProgramSelected(program);
    }
    UpdateDisplay();
}

void CAEEnv::setProgramName(char* name)
{
    // A host's name may lack its terminator: read no more than a program name holds.
    const std::string text =
        name != nullptr ? std::string(name, strnlen(name, kHostNameChars)) : std::string();
    VstLogF("<- VST::setProgramName('%s')", text.c_str());
    m_pProgramMgr->SetProgramName(text);
}

void CAEEnv::getProgramName(char* name)
{
    CopyHostName(name, kHostTextSize, m_pProgramMgr->GetProgramName(m_pProgramMgr->GetCurProgram()));
    VstLogF("<- VST::getProgramName() = '%s'", name != nullptr ? name : "");
}

// An index outside 0 to count - 1 still fills the host's buffer, with the error text, and answers
// false: with 128 programs, 127 is the last that gives a name. The category is only logged.
bool CAEEnv::getProgramNameIndexed(vst::int32 category, vst::int32 index, char* text)
{
    bool found = false;
    std::string answer = "index range error";
    if (index >= 0 && index < m_pProgramMgr->GetProgramCount())
    {
        answer = m_pProgramMgr->GetProgramName(index);
        found = true;
    }
    CopyHostName(text, kHostTextSize, answer);
    VstLogF("<- VST::getProgramNameIndexed(%d, %d) = '%s', %d", category, index, text != nullptr ? text : "",
            found ? 1 : 0);
    return found;
}

// The host reads the bytes after this call has returned, so they stay in m_programChunks, one
// entry per calling thread with the latest caller first. The pointer holds until the same thread
// asks again or its entry is dropped from the end to make room.
vst::int32 CAEEnv::getChunk(void** data, bool isPreset)
{
    std::vector<std::uint8_t> chunk;
    // Built before the lock is taken, because BuildChunk locks m_chunkLock itself and one thread
    // must not lock a std::mutex twice.
    const vst::int32 size = BuildChunk(chunk, isPreset);
    const std::lock_guard<std::mutex> chunkLock(m_chunkLock);
    const std::thread::id self = std::this_thread::get_id();
    auto kept = std::find_if(m_programChunks.begin(), m_programChunks.end(),
                             [&](const ThreadChunk& entry) { return entry.thread == self; });
    if (kept == m_programChunks.end())
    {
        if (m_programChunks.size() >= kMaxChunkThreads)
            m_programChunks.pop_back();
        kept = m_programChunks.insert(m_programChunks.begin(), ThreadChunk{self, {}});
    }
    else
        std::rotate(m_programChunks.begin(), kept, kept + 1);
    // Found or new, the entry is now at the front: A, B, C with C calling becomes C, A, B. After
    // that rotation the old iterator would point to B, another thread's entry.
    kept = m_programChunks.begin();
    kept->bytes.swap(chunk); // this thread's previous chunk goes now, no other thread's
    if (data != nullptr)
        *data = size > 0 ? kept->bytes.data() : nullptr;
    return size;
}

// Builds the chunk in the caller's vector, so the file and clipboard commands leave the bytes that
// getChunk keeps for a host alone. Returns the size, or 0 with an empty vector on failure.
vst::int32 CAEEnv::BuildChunk(std::vector<std::uint8_t>& chunk, bool isPreset)
{
    VstLogF("<- VST::getChunk(isPreset=%d) start", isPreset ? 1 : 0);
    // Automation handed to a block that has not come yet is part of the state the host saves.
    ApplyHandedOverChanges();
    // The header sits in the shared program manager from here until it is cleared below; without
    // the lock a second thread could clear or replace it in the middle of GetChunk. The marker
    // vector outlives that span.
    const std::lock_guard<std::mutex> chunkLock(m_chunkLock);
    const std::vector<std::uint8_t> marker = CVstChunk::MakeMarker();
    m_pProgramMgr->SetChunkHeader(marker.data(), static_cast<int>(marker.size()));
    chunk.clear();
    // A chunk too long for the 32-bit size counts as a failure, so the cast below cannot overflow.
    if (!m_pProgramMgr->GetChunk(chunk, isPreset) || chunk.size() > INT32_MAX)
        chunk.clear();
    m_pProgramMgr->SetChunkHeader(nullptr, 0);
    const vst::int32 size = static_cast<vst::int32>(chunk.size());
    VstLogF("<- VST::getChunk(size=%d, isPreset=%d) end", size, isPreset ? 1 : 0);
    return size;
}

vst::int32 CAEEnv::setChunk(void* data, vst::int32 byteSize, bool isPreset)
{
    ReadChunk(data, byteSize, isPreset);
    return 0;
}

bool CAEEnv::ReadChunk(const void* data, vst::int32 byteSize, bool isPreset)
{
    VstLogF("<- VST::setChunk(isPreset=%d) start", isPreset ? 1 : 0);
    const bool read = ApplyChunk(data, byteSize, isPreset);
    UpdateDisplay();
    return read;
}

bool CAEEnv::ApplyChunk(const void* data, vst::int32 byteSize, bool isPreset)
{
    const std::uint8_t* archive = nullptr;
    std::size_t archiveSize = 0;
    // Data without an archive is refused before the engine is held, so it costs no gap in the
    // sound.
    if (!CVstChunk::FindArchive(data, byteSize, archive, archiveSize))
        return false;
    LogF(false, "CParamContainerMgr::setChunk(size=%d, isPreset=%d), zipped archive", byteSize,
         isPreset ? 1 : 0);
    // The editor's file and clipboard reads come here too: the sound fades out and no block renders while
    // the programs apply (a host's setChunk holds the engine already; holds nest).
    const EngineHold hold(*this);
    const bool read = m_pProgramMgr->ReadZippedBuffer(archive, static_cast<long long>(archiveSize), isPreset);
    // Counts only reads that succeeded, and only after the programs changed: a thread that
    // acquires the new count also sees what the read wrote.
    if (read)
        m_chunkReads.fetch_add(1, std::memory_order_acq_rel);
    VstLogF("<- VST::setChunk(size=%d, isPreset=%d) end", byteSize, isPreset ? 1 : 0);
    return read;
}

// Last step of both the file and the clipboard command. An empty chunk is an error too, which the
// paste uses to report a failed read.
void CAEEnv::ApplyChunkOrSaySo(const std::vector<std::uint8_t>& chunk, bool isPreset)
{
    // The program manager reads all or nothing; the user learns when it was nothing.
    if (chunk.empty() || chunk.size() > INT32_MAX ||
        !ApplyChunk(chunk.data(), static_cast<vst::int32>(chunk.size()), isPreset))
    {
        GetUi().ShowMessage("Invalid data format", GetProductName() + " Error",
                            vmUiServices::kButtonOk | vmUiServices::kIconError);
        return;
    }
    if (m_pMirrorSink != nullptr)
        m_pMirrorSink->OnChunkLoaded(chunk, isPreset);
    UpdateDisplay();
}

bool CAEEnv::copyProgram(vst::int32 destination)
{
    VstLogF("<- VST::copyProgram(%d)", destination);
    return false;
}

void CAEEnv::SetDefaultProgramBank(const void* pData, long long size)
{
    Log("CAEEnv::SetDefaultProgramBank() 1");
    // The data must be the bare zipped archive: it goes to the manager without the search for an
    // archive that ApplyChunk makes.
    m_pProgramMgr->ReadZippedBuffer(static_cast<const std::uint8_t*>(pData), size, false);
    setProgram(0);
    Log("CAEEnv::SetDefaultProgramBank() ok");
}

namespace
{
constexpr const char* kGlobalSettingsName = "vmGlobalSettings";
constexpr const char* kDataFileExtension = "vmd";
} // namespace

void CAEEnv::FinishConstruction()
{
    // The hand-over tables are sized once, when this object is built, so the parameters must exist
    // by now. Without a container manager the pointer stays null and the editor's changes apply
    // directly.
    if (m_pParamContainerMgr != nullptr)
        m_pEditorChanges = std::make_unique<CEditorParameterChanges>(*m_pParamContainerMgr);
    // A process killed while it wrote the settings (or any file of ours here) left its temporary file.
    if (const int removed = CAtomicFileWriter::RemoveStaleTempFiles(GetUserDataDirectory()))
        LogF(false, "CAEEnv::FinishConstruction() %d stale temporary files removed", removed);
    // Global settings travel in a CProgram limited to PAR_STORE_GLOBAL. Reading the file fills
    // that program, and WriteParameterValues then puts its values into the parameters; when the
    // file cannot be read, the parameters keep what they have.
    CProgram settings(m_pParamContainerMgr.get(), kProgramVersion, kGlobalSettingsName, 0, PAR_STORE_GLOBAL);
    const std::string path = CDataFile::MakeGlobalSettingsPath(GetProductName()).utf8_string();
    if (!settings.ReadFromFile(path, kDataFileExtension, false))
        return;
    settings.WriteParameterValues();
    Log("CAEEnv::FinishConstruction() pGlobalSettings ok");
}

void CAEEnv::SaveGlobalSettings()
{
    // Version, name, storage class and path must match those in FinishConstruction, which reads
    // the file back. ReadParameterValues goes the other way from the step there: from the
    // parameters into the program.
    CProgram settings(m_pParamContainerMgr.get(), kProgramVersion, kGlobalSettingsName, 0, PAR_STORE_GLOBAL);
    settings.ReadParameterValues();
    settings.WriteToFile(CDataFile::MakeGlobalSettingsPath(GetProductName()).utf8_string(),
                         kDataFileExtension, false);
}

void CAEEnv::ApplyModuleData(CProgram& data)
{
    {
        // Hold first, lock second: waiting for a block to end with m_programLock taken could
        // deadlock with a block that wants that lock. The inner scope frees both before the mirror
        // is called.
        const EngineHold hold(*this);
        wxCriticalSectionLocker lock(m_programLock);
        data.WriteParameterValues();
    }
    if (m_pMirrorSink != nullptr)
        m_pMirrorSink->OnModuleDataLoaded(data);
}

void CAEEnv::WriteProgramChunkToFile(bool isPreset)
{
    LogF(false, "CAEEnv::WriteProgramChunkToFile(%s)", isPreset ? "Preset" : "Bank");
    std::vector<std::uint8_t> chunk;
    const vst::int32 size = BuildChunk(chunk, isPreset);
    if (size <= 0)
    {
        Log("CAEEnv::WriteProgramChunkToFile() no program chunk available");
        return;
    }
    // For a product called Synth, a bank is named SynthBank and a preset takes its program's name,
    // or SynthPreset when that is empty.
    std::string name = GetProductName() + "Bank";
    if (isPreset)
    {
        name = m_pProgramMgr->GetProgramName(m_pProgramMgr->GetCurProgram());
        if (name.empty())
            name = GetProductName() + "Preset";
    }
    CProgramFileIO(*this).Save(chunk.data(), size, isPreset, name);
}

void CAEEnv::ReadProgramChunkFromFile(bool isPreset)
{
    LogF(false, "CAEEnv::ReadProgramChunkFromFile(%s)", isPreset ? "Preset" : "Bank");
    std::vector<unsigned char> chunk;
    if (CProgramFileIO(*this).Load(chunk, isPreset))
        ApplyChunkOrSaySo(chunk, isPreset);
}

void CAEEnv::SetProgramDirty(const CParameter* pParameter)
{
    if (pParameter != nullptr && pParameter->GetStorageClass() == PAR_STORE_PROGRAM &&
        m_pProgramMgr != nullptr)
        m_pProgramMgr->SetDirty(true);
    // An editor that edits a module's object in place (an envelope's curve) stores no value, only marks the
    // program changed: in a mirror that mark is the edit the instance the host plays must hear of.
    if (pParameter != nullptr && m_pMirrorSink != nullptr && pParameter->GetKind() == PAR_KIND_STREAMABLE)
        m_pMirrorSink->OnValueStored(*pParameter, true);
}

// ---- Clipboard -----------------------------------------------------------------------------------------

vmUiServices& CAEEnv::GetUi()
{
    // Callers need no null check: while no interface is set, the headless services answer.
    if (vmUiServices* pUi = m_pUi.load(std::memory_order_acquire))
        return *pUi;
    return *m_pHeadlessUi;
}

std::string CAEEnv::GetChunkClipboardFormat(bool isPreset) const
{
    // Copy and paste both take the name from here, so they agree on it. Product and kind are part
    // of it, which keeps a bank from being pasted as a preset.
    return "OrvelKade::" + GetProductName() + (isPreset ? "::Preset)" : "::Bank");
}

void CAEEnv::CopyProgramChunkToClipboard(bool isPreset)
{
    LogF(false, "CAEEnv::CopyProgramChunkToClipboard(%s)", isPreset ? "Preset" : "Bank");
    std::vector<std::uint8_t> chunk;
    if (BuildChunk(chunk, isPreset) <= 0)
    {
        Log("CAEEnv::CopyProgramChunkToClipboard() no program chunk available");
        return;
    }
    if (!GetUi().SetClipboardData(GetChunkClipboardFormat(isPreset), chunk))
        Log("CAEEnv::CopyProgramChunkToClipboard() clipboard not available");
}

void CAEEnv::PasteProgramChunkFromClipboard(bool isPreset)
{
    LogF(false, "CAEEnv::PasteProgramChunkFromClipboard(%s)", isPreset ? "Preset" : "Bank");
    std::vector<std::uint8_t> chunk;
    const vmUiServices::ClipboardRead read =
        GetUi().GetClipboardData(GetChunkClipboardFormat(isPreset), chunk);
    if (read == vmUiServices::ClipboardRead::kUnavailable)
    {
        Log("CAEEnv::PasteProgramChunkFromClipboard() clipboard not available");
        return;
    }
    // An unavailable clipboard is only logged; any other failure empties the chunk, so that
    // ApplyChunkOrSaySo shows the format error.
    if (read != vmUiServices::ClipboardRead::kOk)
        chunk.clear();
    ApplyChunkOrSaySo(chunk, isPreset);
}
