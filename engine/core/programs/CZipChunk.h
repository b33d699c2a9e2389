#pragma once
// Zip archives of program streams in memory: the bank and preset archives of the VST chunk and of fxp and
// fxb files. Entries are named "%.2d_%s.dat" (program index, program name) and found by the pattern
// "%.2d_*.dat", so a renamed program is still found by its index and the order of entries does not matter.
//
// Archives come from hosts, from files users trade and from older versions, so nothing read is trusted:
// - the archive is located by its end record, so bytes in front of it (an fxb header and the chunk marker)
//   are ignored;
// - entry names keep their bytes: Windows wrote program names in its 8-bit code page and a name with a byte
//   such as 0xE9 must come back unchanged and still be found by its index;
// - the directory is read once, when the archive is opened, and an archive that could cost more than a
//   real bank ever needs is refused there, before any entry is inflated: more than kMaxEntries entries, an
//   entry that declares more than kMaxEntrySize bytes, or entries that declare more than kMaxTotalSize in
//   all. An entry is only handed out when its size and checksum agree with what was really inflated, so
//   none inflates beyond what it declared;
// - wxWidgets' log is silenced while reading (inside a host its errors would pop up windows).
//
// The archive bytes given to OpenForRead and OpenForUpdate belong to the caller and must stay valid until
// the last read (OpenForUpdate: until Finish). Host or GUI thread, one object per job.

#include "engine/core/programs/CByteOutputStream.h"
#include "engine/core/services/vmCompiler.h"

#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CModuleEnv;

class CZipChunk
{
public:
    // A program stream takes a few kilobytes; these leave room for generous module data and for banks far
    // larger than ours, while a crafted archive stays cheap to refuse.
    static constexpr std::int64_t kMaxEntrySize = 1024 * 1024;
    static constexpr std::int64_t kMaxTotalSize = 32 * 1024 * 1024;
    static constexpr std::size_t kMaxEntries = 1024;

    // env receives the log lines; it may be null.
    explicit CZipChunk(CModuleEnv* env = nullptr);
    ~CZipChunk();
    CZipChunk(const CZipChunk&) = delete;
    CZipChunk& operator=(const CZipChunk&) = delete;

    static std::string MakeEntryName(int index, const std::string& programName);
    static std::string MakeEntryPattern(int index);

    // Finds the archive inside the bytes and reads its directory; false when there is none or it is refused
    // (see above).
    bool OpenForRead(const void* bytes, std::size_t size);
    // Content of the first entry whose name matches the wildcard pattern. False when no entry matches or
    // the first match is damaged or too large; content is empty then.
    bool ReadEntry(const std::string& pattern, std::vector<unsigned char>& content,
                   std::string* name = nullptr);
    // Names of all entries in archive order; false when the archive's directory is damaged.
    bool ListEntries(std::vector<std::string>& names);

    bool OpenForWrite();
    // Starts a new archive holding the given archive's comment and every entry whose name does not match
    // the pattern, copied without recompressing. Entries that cannot be read whole are left out (and
    // logged); they could never be loaded again anyway. False, with nothing started, when the archive or
    // its directory cannot be read: the caller then keeps its old archive.
    bool OpenForUpdate(const void* bytes, std::size_t size, const std::string& pattern);
    // Starts an entry stamped with the current time; the returned stream (owned here) takes its content
    // until the next AddEntry or Finish. Null on failure.
    wxOutputStream* AddEntry(const std::string& name);
    bool AddEntry(const std::string& name, const void* data, std::size_t size);
    // Copies the entry of source (open for reading) whose name is exactly name, packed as it is, and whose
    // content was read whole before (so that its size and checksum are known to be right). False, with
    // nothing written, when source has no such entry or its name is marked UTF-8 (which the copy would
    // re-encode): the caller adds the content anew then.
    bool CopyEntry(CZipChunk& source, const std::string& name);
    // Closes the archive and hands over its bytes. False when any step of the writing failed.
    bool Finish(std::vector<unsigned char>& archive);

    // Start and length of the zip archive inside data, found through its end record.
    static bool LocateArchive(const unsigned char* data, std::size_t size, std::size_t& start,
                              std::size_t& length);

private:
    struct Reader;
    // Reads the directory of the located archive into m_pReader; false when it is refused.
    bool ReadDirectory();
    // Opens the entry and reads it whole.
    bool ReadEntryContent(wxZipEntry& entry, std::vector<unsigned char>& content);
    void CloseWriter();
    void Log(const char* format, ...) VM_PRINTF_FORMAT(2, 3);

    CModuleEnv* m_pEnv;
    std::unique_ptr<Reader> m_pReader;
    std::unique_ptr<CByteOutputStream> m_pMemOut;
    std::unique_ptr<wxZipOutputStream> m_pZipOut;
    bool m_writeOk = false;
};
