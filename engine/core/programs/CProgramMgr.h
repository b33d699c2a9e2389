#pragma once
// The bank of an instance: the names of its programs, the current program as a live CProgram, and all
// programs together as a zip archive in memory (the bank archive, entries "%.2d_%s.dat" holding program
// streams). Selecting a program writes the edits of the one being left into the archive, loads the new one
// and applies it under the loading protocol (the audio thread renders silence meanwhile). The VST chunk is
// the archive of the bank or of the current program behind the chunk header.
//
// A chunk from a host or a file is never trusted: a bank whose archive cannot be opened or holds no
// readable program leaves the bank and the current program as they were (and answers false); an entry
// that is missing or damaged becomes "Default %d"; a preset that cannot be read is ignored.
//
// Owned by the environment. Host and GUI threads may call at the same time (host chunk calls, editor program
// changes): every operation runs under the manager's own lock. SetDirty also comes from the audio thread
// (parameters moved by MIDI controllers); it takes no lock and only logs when the mark changes.
//
// A program this version cannot read as its version requires is incompatible: one that holds parameters
// this version lacks or values it rejects (applied as far as it goes), or one of a later version that it
// cannot read at all (ignored, or "Default %d" in a bank). Whether it came as a preset, inside a bank or
// from the bank itself, the warning is logged once the loading flag is clear and the lock is released, and
// kept: no window opens from inside a host call, the editor fetches the warning (TakeIncompatibleWarning)
// and shows it while it is open. Without an editor it stays a log line.

#include "engine/core/events/vmEventSource.h"
#include "engine/core/programs/CVstChunk.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CModuleEnv;
class CProgram;
class CZipChunk;

class CProgramMgr : public vmEventSource
{
public:
    static constexpr const char* kIncompatibleCaption = "Preset %s is incompatible!";
    static constexpr const char* kIncompatibleText =
        "This preset uses features not supported by this version. Therefore, the preset will most likely "
        "sound "
        "different than intended. Try to update to the newest software version.";

    CProgramMgr(CModuleEnv* pEnv, int programCount, int version);
    ~CProgramMgr();

    int GetProgramCount() const { return m_programCount; }
    int GetCurProgram() const { return m_curIndex.load(); }
    int GetVersion() const { return m_version; }

    // Selects a program; false for an index out of range (nothing changes then).
    bool SetCurProgram(int index);
    // names[index]; out of range: the current program's name for a negative index while one is current,
    // else an empty text.
    std::string GetProgramName(int index) const;
    // Renames the current program; nothing while none is current.
    void SetProgramName(const std::string& name);
    // Renames program index only while it is the current one (checked and renamed under one lock, so a
    // program change on another thread cannot slip in between); false otherwise.
    bool SetProgramNameIfCurrent(int index, const std::string& name);
    void SetDirty(bool dirty);
    bool IsDirty() const { return m_dirty.load(); }
    // How often the current program was changed by an edit (a parameter moved, a rename, a preset read), on
    // any thread; selecting a program or reading a bank is no edit. Any thread, without the manager's lock.
    unsigned GetEditCount() const { return m_editCount.load(); }

    // Reads a chunk's archive (bank or current program); bytes in front of the archive are ignored. A bank
    // without bytes is the default bank. False, with nothing changed, when nothing could be read.
    bool ReadZippedBuffer(const std::uint8_t* pBytes, long long size, bool isPreset);
    // The chunk header followed by the archive of the bank or of the current program.
    bool GetChunk(std::vector<std::uint8_t>& chunk, bool isPreset);
    // Bytes put in front of every chunk; null or size <= 0 removes them.
    void SetChunkHeader(const std::uint8_t* pBytes, int size);
    std::vector<std::uint8_t> GetChunkHeader() const;

    // The caption of the last incompatible-program warning not yet shown (kIncompatibleText is its text);
    // false when there is none. For the editor, on the GUI thread.
    bool TakeIncompatibleWarning(std::string& caption);
    // How often a program from outside the instance (a bank's entry, a preset) was not kept as written since
    // the manager was made: missing, damaged or of a later version (so "Default %d" or ignored), or holding
    // parameters this version lacks (dropped). Values it rejects are no loss: they stay in the bank as they
    // came until the program is edited. A caller that must know whether a read lost anything compares the
    // count before and after it. Any thread, without the manager's lock.
    unsigned GetProgramsNotReadInFull() const { return m_programsNotReadInFull.load(); }

    // Writes the current program's edits into the bank archive.
    void UpdateBankArchiveFromCurrentProgram();
    // The bank archive as it stands (after UpdateBankArchiveFromCurrentProgram when edits must be in it).
    std::vector<std::uint8_t> GetBankArchive() const;
    // A program of the bank read from an archive; null when its entry is absent or unreadable.
    std::unique_ptr<CProgram> LoadProgram(int index, const std::uint8_t* pArchive, std::size_t size) const;
    // A program named "Default %d" holding every parameter's default.
    std::unique_ptr<CProgram> CreateDefaultProgram(int index) const;

private:
    class Session;
    class SelectionScope;
    bool SetCurProgramLocked(int index);
    void SetProgramNameLocked(const std::string& name);
    bool ReadPresetLocked(const std::uint8_t* pBytes, long long size);
    bool ReadBankLocked(const std::uint8_t* pBytes, long long size);
    void UpdateBankArchiveLocked();
    // The stream and the name of the entry a program was read from.
    struct SourceEntry
    {
        std::vector<unsigned char> stream;
        std::string name;
    };
    // The program of entry index, read is whether its stream could be read; null when the entry is absent.
    // The entry's stream and name go to source when given.
    std::unique_ptr<CProgram> ReadEntry(int index, CZipChunk& archive, bool& read,
                                        SourceEntry* source = nullptr) const;
    std::unique_ptr<CProgram> LoadProgram(int index, CZipChunk& archive) const;
    // LoadProgram for a program from outside the instance (a host's chunk, a file): an incompatible one is
    // noted for the warning.
    std::unique_ptr<CProgram> ReadForeignProgram(int index, CZipChunk& archive, SourceEntry* source = nullptr);
    void NoteIncompatible(const std::string& name);
    std::unique_ptr<CProgram> NewProgram(const std::string& name) const;
    bool CreatePresetArchive(std::vector<std::uint8_t>& archive);
    void ApplyProgram(CProgram& program);
    // The loaded program's sound stands at once: smoothed parameters and the modules' own ramps at their
    // new values. Under the program lock, inside the apply.
    void SettleLoadedProgram();
    void ShowIncompatibleWarning(const std::string& name);

    CModuleEnv* m_pEnv;
    int m_version;
    int m_programCount;
    std::vector<std::string> m_names;
    std::unique_ptr<CProgram> m_pCurrent;
    std::atomic<int> m_curIndex{-1};
    bool m_hasArchive = false;
    std::vector<std::uint8_t> m_archive;
    CVstChunk m_chunkHeader;
    std::atomic<bool> m_dirty{true};
    // Set with the dirty mark (any thread); the current program captures its parameters when it is next
    // stored.
    std::atomic<bool> m_capturePending{true};
    // Times the program was marked changed (any thread): tells an update whether an edit came in while it
    // captured the parameters.
    std::atomic<unsigned> m_editCount{0};
    std::atomic<unsigned> m_programsNotReadInFull{0};
    bool m_reload = true;
    mutable std::recursive_mutex m_lock;
    int m_sessionDepth = 0;
    bool m_warningPending = false;
    std::string m_warningName;
    std::mutex m_editorWarningLock;
    std::string m_editorWarning;
};
