#include "engine/core/programs/CProgramMgr.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/env/vmUiServices.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgram.h"
#include "engine/core/programs/CZipChunk.h"

#include <wx/mstream.h>

#include <cstdio>
#include <string>

// Holds the manager's lock for one public operation. When the outermost one ends, the lock is released
// and a pending warning shown, so a modal box never blocks other threads' calls into the manager.
class CProgramMgr::Session
{
public:
    explicit Session(CProgramMgr& mgr) : m_mgr(mgr)
    {
        m_mgr.m_lock.lock();
        ++m_mgr.m_sessionDepth;
    }
    ~Session()
    {
        bool warn = false;
        std::string name;
        if (--m_mgr.m_sessionDepth == 0 && m_mgr.m_warningPending)
        {
            warn = true;
            name.swap(m_mgr.m_warningName);
            m_mgr.m_warningPending = false;
        }
        m_mgr.m_lock.unlock();
        if (warn)
            m_mgr.ShowIncompatibleWarning(name);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    CProgramMgr& m_mgr;
};

namespace
{
VM_INITIAL_EXEC_TLS thread_local int t_selectionDepth = 0;
} // namespace

// Marks the calling thread as selecting a program.
class CProgramMgr::SelectionScope
{
public:
    SelectionScope() { ++t_selectionDepth; }
    ~SelectionScope() { --t_selectionDepth; }
    SelectionScope(const SelectionScope&) = delete;
    SelectionScope& operator=(const SelectionScope&) = delete;
    static bool IsActive() { return t_selectionDepth > 0; }
};

namespace
{
// Holds the program lock while a program applies, and clears the loading flag however the apply ends (an
// instance left loading would stay silent). The lock keeps out the other host threads that write parameters
// (automation while the instance is suspended, a rate change); the callers hold the engine, so no block waits
// for it.
class LoadingScope
{
public:
    explicit LoadingScope(CModuleEnv& env) : m_env(env), m_lock(env.GetProgramLock())
    {
        m_env.SetLoading(true);
    }
    ~LoadingScope() { m_env.SetLoading(false); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    CModuleEnv& m_env;
    wxCriticalSectionLocker m_lock;
};
} // namespace

CProgramMgr::CProgramMgr(CModuleEnv* pEnv, int programCount, int version)
    : vmEventSource(EThreads::kShared), m_pEnv(pEnv), m_version(version),
      m_programCount(programCount > 0 ? programCount : 0)
{
    for (int i = 0; i < m_programCount; ++i)
        m_names.push_back(std::to_string(i));
}

CProgramMgr::~CProgramMgr() = default;

// ---- Names, selection, dirty mark ----------------------------------------------------------------------

bool CProgramMgr::SetCurProgram(int index)
{
    Session session(*this);
    return SetCurProgramLocked(index);
}

bool CProgramMgr::SetCurProgramLocked(int index)
{
    if (index == m_curIndex)
    {
        if (index < 0)
            return false;
        if (!m_reload)
            return true;
    }
    // After a bank was read the current slot is reloaded from it: the live values are those of the program
    // it replaced and must not be stored over the fresh slot.
    const bool reloading = index == m_curIndex;
    m_reload = false;
    m_pEnv->LogF(false, "CProgramMgr::SetCurProgram(%d) 1", index);
    const bool selected = index >= 0 && index < m_programCount;
    if (selected)
    {
        const SelectionScope selecting;
        const unsigned editsBefore = m_editCount.load();
        Notify(kEventProgramChanging, m_curIndex, nullptr);
        if (!reloading)
            UpdateBankArchiveLocked();
        m_reload = false; // a default bank built just now holds the program about to be loaded
        std::unique_ptr<CProgram> program = LoadProgram(index, m_archive.data(), m_archive.size());
        if (program == nullptr)
            program = CreateDefaultProgram(index);
        m_pCurrent = std::move(program);
        m_curIndex = index;
        SetProgramNameLocked(m_pCurrent->GetName());
        ApplyProgram(*m_pCurrent);
        Notify(kEventProgramChanged, index, nullptr);
        SetDirty(false);
        // An edit on another thread meanwhile is not lost: the program stays marked and the next update
        // stores it.
        if (m_editCount.load() != editsBefore)
            SetDirty(true);
    }
    m_pEnv->LogF(false, "CProgramMgr::SetCurProgram(%d) ok", index);
    return selected;
}

std::string CProgramMgr::GetProgramName(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index >= 0 && index < m_programCount)
        return m_names[static_cast<std::size_t>(index)];
    if (index < 0 && m_curIndex >= 0)
        return m_names[static_cast<std::size_t>(m_curIndex.load())];
    return "";
}

void CProgramMgr::SetProgramName(const std::string& name)
{
    Session session(*this);
    SetProgramNameLocked(name);
}

bool CProgramMgr::SetProgramNameIfCurrent(int index, const std::string& name)
{
    Session session(*this);
    if (index < 0 || index != m_curIndex.load() || m_pCurrent == nullptr)
        return false;
    SetProgramNameLocked(name);
    return true;
}

void CProgramMgr::SetProgramNameLocked(const std::string& name)
{
    if (m_pCurrent == nullptr || m_curIndex < 0)
        return;
    m_pCurrent->SetName(name);
    m_pCurrent->SetValuesPending(true);
    m_names[static_cast<std::size_t>(m_curIndex.load())] = name;
    SetDirty(true);
    Notify(kEventProgramRenamed, m_curIndex, nullptr);
}

void CProgramMgr::SetDirty(bool dirty)
{
    // Counted before the mark is set: an update that clears the mark afterwards sees the count move. The
    // marks a program selection makes itself (renaming, applying) are no edits.
    if (dirty && !SelectionScope::IsActive())
        ++m_editCount;
    if (m_dirty.exchange(dirty) != dirty)
        m_pEnv->LogF(false, "CProgramMgr::SetDirty(%d)", dirty ? 1 : 0);
    m_capturePending = true;
}

// ---- Loading protocol ----------------------------------------------------------------------------------

void CProgramMgr::ApplyProgram(CProgram& program)
{
    {
        const LoadingScope loading(*m_pEnv);
        if (m_pEnv->GetMidi() != nullptr)
            m_pEnv->GetMidi()->AllNotesOff();
        program.WriteParameterValues();
        SettleLoadedProgram();
    }
    if (program.HasParametersMissing() || program.HasValuesRejected())
        NoteIncompatible(program.GetName());
}

void CProgramMgr::NoteIncompatible(const std::string& name)
{
    // One box per operation, naming the first program that did not fit.
    if (m_warningPending)
        return;
    m_warningPending = true;
    m_warningName = name;
}

void CProgramMgr::SettleLoadedProgram()
{
    // Hosts send a program and a note together at a song's start: the note must not pass through effects
    // still sliding from the previous program's settings.
    if (m_pEnv->GetParamContainerMgr() != nullptr)
        m_pEnv->GetParamContainerMgr()->SettleSmoothing();
}

void CProgramMgr::ShowIncompatibleWarning(const std::string& name)
{
    char caption[256];
    std::snprintf(caption, sizeof caption, kIncompatibleCaption, name.c_str());
    // No window opens from here: this runs inside a host call, on whatever thread the host chose (its
    // toolkit's main thread may be one of its workers). The editor shows the warning when it is open.
    m_pEnv->LogF(true, "CProgramMgr: %s %s", caption, kIncompatibleText);
    const std::lock_guard<std::mutex> lock(m_editorWarningLock);
    m_editorWarning = caption;
}

bool CProgramMgr::TakeIncompatibleWarning(std::string& caption)
{
    const std::lock_guard<std::mutex> lock(m_editorWarningLock);
    if (m_editorWarning.empty())
        return false;
    caption.swap(m_editorWarning);
    m_editorWarning.clear();
    return true;
}

// ---- Programs and archives -----------------------------------------------------------------------------

std::unique_ptr<CProgram> CProgramMgr::NewProgram(const std::string& name) const
{
    return std::make_unique<CProgram>(m_pEnv->GetParamContainerMgr(), m_version, name, 0, PAR_STORE_PROGRAM);
}

std::unique_ptr<CProgram> CProgramMgr::CreateDefaultProgram(int index) const
{
    return NewProgram("Default " + std::to_string(index));
}

std::unique_ptr<CProgram> CProgramMgr::ReadEntry(int index, CZipChunk& archive, bool& read,
                                                 SourceEntry* source) const
{
    read = false;
    SourceEntry entry;
    if (source == nullptr)
        source = &entry;
    std::vector<unsigned char>& stream = source->stream;
    if (!archive.ReadEntry(CZipChunk::MakeEntryPattern(index), stream, &source->name))
        return nullptr;
    std::unique_ptr<CProgram> program =
        NewProgram(index >= 0 && index < m_programCount ? m_names[static_cast<std::size_t>(index)] : "");
    wxMemoryInputStream in(stream.data(), stream.size());
    read = program->ReadFromStream(in);
    return program;
}

std::unique_ptr<CProgram> CProgramMgr::LoadProgram(int index, CZipChunk& archive) const
{
    bool read = false;
    std::unique_ptr<CProgram> program = ReadEntry(index, archive, read);
    return read ? std::move(program) : nullptr;
}

std::unique_ptr<CProgram> CProgramMgr::ReadForeignProgram(int index, CZipChunk& archive, SourceEntry* source)
{
    bool read = false;
    std::unique_ptr<CProgram> program = ReadEntry(index, archive, read, source);
    if (!read || program->HasParametersMissing())
        ++m_programsNotReadInFull; // the instance keeps less of it than it was given
    if (program == nullptr)
        return nullptr;
    if (!read)
    {
        // A stream this version never wrote: a later version's program, which the user should hear about
        // rather than find silently ignored. A damaged stream of this version or an earlier one is only
        // logged.
        if (program->GetVersion() > CProgram::kStreamVersion)
            NoteIncompatible(program->GetName());
        return nullptr;
    }
    if (program->HasParametersMissing())
        NoteIncompatible(program->GetName());
    return program;
}

std::unique_ptr<CProgram> CProgramMgr::LoadProgram(int index, const std::uint8_t* pArchive,
                                                   std::size_t size) const
{
    CZipChunk archive(m_pEnv);
    if (pArchive == nullptr || size == 0 || !archive.OpenForRead(pArchive, size))
        return nullptr;
    return LoadProgram(index, archive);
}

bool CProgramMgr::CreatePresetArchive(std::vector<std::uint8_t>& archive)
{
    archive.clear();
    if (m_pCurrent == nullptr)
        return false;
    const std::vector<std::uint8_t> stream = m_pCurrent->WriteToStreamBytes(CProgram::kWriteEnabled);
    CZipChunk zip(m_pEnv);
    const bool written =
        zip.OpenForWrite() &&
        zip.AddEntry(CZipChunk::MakeEntryName(0, m_pCurrent->GetName()), stream.data(), stream.size()) &&
        zip.Finish(archive);
    m_pEnv->LogF(false, "CProgramMgr::CreatePresetArchive() size=%d", static_cast<int>(archive.size()));
    return written;
}

void CProgramMgr::UpdateBankArchiveFromCurrentProgram()
{
    Session session(*this);
    UpdateBankArchiveLocked();
}

void CProgramMgr::UpdateBankArchiveLocked()
{
    if (!m_hasArchive)
        ReadBankLocked(nullptr, 0);
    const int index = m_curIndex;
    if (m_dirty && m_pCurrent != nullptr && index >= 0)
    {
        const unsigned editsBeforeCapture = m_editCount.load();
        if (m_capturePending.exchange(false))
            m_pCurrent->SetValuesPending(true);
        m_pCurrent->ReadParameterValues();
        const std::vector<std::uint8_t> stream = m_pCurrent->WriteToStreamBytes(CProgram::kWriteEnabled);
        CZipChunk zip(m_pEnv);
        std::vector<std::uint8_t> updated;
        if (zip.OpenForUpdate(m_archive.data(), m_archive.size(), CZipChunk::MakeEntryPattern(index)) &&
            zip.AddEntry(CZipChunk::MakeEntryName(index, m_names[static_cast<std::size_t>(index)]),
                         stream.data(), stream.size()) &&
            zip.Finish(updated))
        {
            m_archive.swap(updated);
            SetDirty(false);
            // An edit on another thread (a control, a MIDI controller) while the values were captured may
            // have missed the archive: the program stays marked so that the next update stores it.
            if (m_editCount.load() != editsBeforeCapture)
                SetDirty(true);
        }
        else
        {
            // The program keeps its dirty mark and its captured values; the next update tries again.
            m_pEnv->Log("CProgramMgr::UpdateBankArchiveFromCurrentProgram() archive not updated");
        }
    }
    m_pEnv->LogF(false, "CProgramMgr::UpdateBankArchiveFromCurrentProgram() isDirty=%d, size=%d",
                 m_dirty ? 1 : 0, static_cast<int>(m_archive.size()));
}

std::vector<std::uint8_t> CProgramMgr::GetBankArchive() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_archive;
}

// ---- Chunks --------------------------------------------------------------------------------------------

bool CProgramMgr::ReadZippedBuffer(const std::uint8_t* pBytes, long long size, bool isPreset)
{
    Session session(*this);
    m_pEnv->Log("CProgramMgr::ReadZippedBuffer() 1");
    const bool read = isPreset ? ReadPresetLocked(pBytes, size) : ReadBankLocked(pBytes, size);
    if (read)
        m_pEnv->Log("CProgramMgr::ReadZippedBuffer() ok");
    return read;
}

bool CProgramMgr::ReadPresetLocked(const std::uint8_t* pBytes, long long size)
{
    CZipChunk archive(m_pEnv);
    std::unique_ptr<CProgram> program =
        pBytes != nullptr && size > 0 && archive.OpenForRead(pBytes, static_cast<std::size_t>(size))
            ? ReadForeignProgram(0, archive)
            : nullptr;
    if (program == nullptr)
    {
        m_pEnv->Log("CProgramMgr::ReadZippedBuffer() preset not readable, ignored");
        return false;
    }
    const int index = m_curIndex;
    Notify(kEventProgramChanging, index, nullptr);
    m_pCurrent = std::move(program);
    SetProgramNameLocked(m_pCurrent->GetName());
    ApplyProgram(*m_pCurrent);
    Notify(kEventProgramChanged, index, nullptr);
    SetCurProgramLocked(index);
    SetDirty(true);
    UpdateBankArchiveLocked();
    return true;
}

bool CProgramMgr::ReadBankLocked(const std::uint8_t* pBytes, long long size)
{
    CZipChunk source(m_pEnv);
    const bool fromBytes = pBytes != nullptr;
    if (fromBytes && (size <= 0 || !source.OpenForRead(pBytes, static_cast<std::size_t>(size))))
    {
        m_pEnv->Log("CProgramMgr::ReadZippedBuffer() no archive found, the bank stays as it is");
        return false;
    }
    CZipChunk bank(m_pEnv);
    if (!bank.OpenForWrite())
        return false;
    std::vector<std::string> names(m_names);
    int loaded = 0;
    SourceEntry entry;
    for (int i = 0; i < m_programCount; ++i)
    {
        std::unique_ptr<CProgram> program = fromBytes ? ReadForeignProgram(i, source, &entry) : nullptr;
        const bool fromSource = program != nullptr;
        if (fromSource)
            ++loaded;
        else
            program = CreateDefaultProgram(i);
        names[static_cast<std::size_t>(i)] = program->GetName();
        const std::vector<std::uint8_t> stream = program->WriteToStreamBytes(CProgram::kWriteAll);
        const std::string name = CZipChunk::MakeEntryName(i, program->GetName());
        // An entry this version wrote just so (a bank of its own handed back, the factory programs) goes over
        // as it is, without being packed again: most of a bank's reading time.
        const bool copied =
            fromSource && entry.name == name && entry.stream == stream && bank.CopyEntry(source, name);
        if (!copied)
            bank.AddEntry(name, stream.data(), stream.size());
    }
    if (fromBytes && loaded == 0)
    {
        m_pEnv->Log("CProgramMgr::ReadZippedBuffer() no readable program, the bank stays as it is");
        return false;
    }
    std::vector<std::uint8_t> archive;
    if (!bank.Finish(archive))
    {
        m_pEnv->Log("CProgramMgr::ReadZippedBuffer() bank archive not written, the bank stays as it is");
        return false;
    }
    m_archive.swap(archive);
    m_hasArchive = true;
    m_names.swap(names);
    m_reload = true;
    SetDirty(false);
    SetCurProgramLocked(m_curIndex);
    return true;
}

bool CProgramMgr::GetChunk(std::vector<std::uint8_t>& chunk, bool isPreset)
{
    Session session(*this);
    chunk.clear();
    UpdateBankArchiveLocked();
    if (!isPreset)
    {
        chunk = m_chunkHeader.BuildChunk(m_archive.data(), m_archive.size());
        return true;
    }
    std::vector<std::uint8_t> preset;
    if (!CreatePresetArchive(preset))
        return false;
    chunk = m_chunkHeader.BuildChunk(preset.data(), preset.size());
    return true;
}

void CProgramMgr::SetChunkHeader(const std::uint8_t* pBytes, int size)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_chunkHeader.SetChunkHeader(pBytes, size);
}

std::vector<std::uint8_t> CProgramMgr::GetChunkHeader() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_chunkHeader.GetChunkHeader();
}
