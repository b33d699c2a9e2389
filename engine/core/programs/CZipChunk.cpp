/*
 * Reads and writes zip archives in memory through wxWidgets' zip streams. For reading,
 * LocateArchive finds the archive's bounds, a Reader is built over that slice, ReadDirectory
 * collects the entries, and ReadEntry later inflates one of them on demand. For writing,
 * OpenForWrite puts a zip stream on top of a byte stream, AddEntry and CopyEntry fill it, and
 * Finish closes it and takes the bytes. OpenForUpdate joins the two, carrying entries from the
 * opened archive into a new one. A failure noted in m_writeOk lasts until the next OpenForWrite
 * and makes Finish fail.
 */
#include "engine/core/programs/CZipChunk.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/programs/CStreamReader.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace
{
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
// The fixed part of the end record. The archive comment follows it, and its length is a 16-bit
// field, which gives the limit below.
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;

std::uint32_t Uint16At(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
}

std::uint32_t Uint32At(const unsigned char* p)
{
    // Low half first: the bytes 50 4b 05 06 give 0x4b50 | (0x0605 << 16) = 0x06054b50, the end
    // record's signature.
    return Uint16At(p) | (Uint16At(p + 2) << 16);
}

// Names travel as their bytes: Latin-1 maps every byte to one character and back.
wxString NameToWx(const std::string& name)
{
    // The length is passed along so that a zero byte inside the name does not cut it short.
    return wxString(name.data(), wxConvISO8859_1, name.size());
}

std::string NameFromWx(const wxString& name)
{
    const wxCharBuffer bytes = name.mb_str(wxConvISO8859_1);
    return std::string(bytes.data(), bytes.length());
}

// Other tools may mark a name as UTF-8; wxWidgets then decodes it as such, whatever conversion it was given.
bool IsMarkedUtf8(const wxZipEntry& entry)
{
    return (entry.GetFlags() & wxZIP_LANG_ENC_UTF8) != 0;
}

// The bytes of an entry's name as the archive stores them.
std::string EntryName(const wxZipEntry& entry)
{
    if (!IsMarkedUtf8(entry))
        return NameFromWx(entry.GetName(wxPATH_UNIX));
    const wxCharBuffer bytes = entry.GetName(wxPATH_UNIX).utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// Zip tools (wxWidgets among them) end a name at its first zero byte; an archive holding such a name, or an
// empty one, cannot be read back.
bool IsWritableName(const std::string& name)
{
    return !name.empty() && name.find('\0') == std::string::npos;
}

bool Matches(const std::string& pattern, const wxZipEntry& entry)
{
    // The false lets a wildcard match a leading dot like any other character.
    return wxMatchWild(NameToWx(pattern), entry.GetName(wxPATH_UNIX), false);
}
} // namespace

// The archive's stream and its directory, read once.
struct CZipChunk::Reader
{
    Reader(const unsigned char* bytes, std::size_t size) : memory(bytes, size), zip(memory, wxConvISO8859_1)
    {
    }

    // Declared before zip, which reads from it: members are built in this order and destroyed in
    // reverse.
    wxMemoryInputStream memory;
    wxZipInputStream zip;
    std::vector<std::unique_ptr<wxZipEntry>> entries;
    // The directory ended normally rather than in damage.
    bool complete = false;
};

CZipChunk::CZipChunk(CModuleEnv* env) : m_pEnv(env) {}

CZipChunk::~CZipChunk()
{
    CloseWriter();
}

void CZipChunk::Log(const char* format, ...)
{
    if (m_pEnv == nullptr)
        return;
    // Longer lines are cut to 511 characters, so a long entry name cannot overrun the buffer.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m_pEnv->Log(line);
}

std::string CZipChunk::MakeEntryName(int index, const std::string& programName)
{
    // Holds any int: at most 11 characters, the underscore and the final zero. Index 7 with "Lead"
    // gives "07_Lead.dat"; index 100 simply takes three digits.
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%.2d_", index);
    return prefix + programName + ".dat";
}

std::string CZipChunk::MakeEntryPattern(int index)
{
    return MakeEntryName(index, "*");
}

bool CZipChunk::LocateArchive(const unsigned char* data, std::size_t size, std::size_t& start,
                              std::size_t& length)
{
    if (data == nullptr || size < kEndRecordSize)
        return false;
    // The record can start no later than 22 bytes before the end, and no earlier than a full
    // comment before that. With 100 bytes, last is 78 and first is 0, and the search runs
    // backwards over 78..0.
    const std::size_t last = size - kEndRecordSize;
    const std::size_t first = last > kMaxCommentSize ? last - kMaxCommentSize : 0;
    // The last end record whose numbers describe a directory that is really there wins; anything else
    // carrying the signature (inside a comment, inside data) is passed over.
    for (std::size_t p = last + 1; p-- > first;)
    {
        const unsigned char* record = data + p;
        if (Uint32At(record) != kEndRecordSignature)
            continue;
        // Summed in 64 bits so that large values cannot wrap where size_t has 32.
        const std::uint64_t end = std::uint64_t(p) + kEndRecordSize + Uint16At(record + 20);
        const std::uint64_t entryCount = Uint16At(record + 10);
        const std::uint64_t directorySize = Uint32At(record + 12);
        const std::uint64_t directoryOffset = Uint32At(record + 16);
        if (end > size || directorySize > p || directoryOffset > p - directorySize)
            continue;
        // The directory is taken to end right where the end record begins. The test above compared
        // directorySize with p first, so this subtraction cannot wrap.
        const std::uint64_t directoryStart = p - directorySize;
        if (entryCount > 0 &&
            (directorySize < 4 || Uint32At(data + directoryStart) != kCentralHeaderSignature))
            continue;
        // The stored offset counts from the archive's own start, so the difference is the number
        // of bytes in front. A directory found at 1160 with a stored offset of 1000 puts the start
        // at 160. Bytes after the comment are not part of length.
        start = static_cast<std::size_t>(directoryStart - directoryOffset);
        length = static_cast<std::size_t>(end - start);
        return true;
    }
    return false;
}

bool CZipChunk::OpenForRead(const void* bytes, std::size_t size)
{
    // Dropped first, so that a failed open leaves no entries of an earlier archive to be read.
    m_pReader.reset();
    std::size_t start = 0;
    std::size_t length = 0;
    if (!LocateArchive(static_cast<const unsigned char*>(bytes), size, start, length))
    {
        Log("CZipChunk::OpenForRead() no archive in %zu bytes", size);
        return false;
    }
    m_pReader = std::make_unique<Reader>(static_cast<const unsigned char*>(bytes) + start, length);
    if (ReadDirectory())
        return true;
    m_pReader.reset();
    return false;
}

bool CZipChunk::ReadDirectory()
{
    wxLogNull quiet;
    std::int64_t total = 0;
    for (std::unique_ptr<wxZipEntry> entry(m_pReader->zip.GetNextEntry()); entry;
         entry.reset(m_pReader->zip.GetNextEntry()))
    {
        // Tested before the entry is stored: 1024 entries pass, and finding one more refuses the
        // archive.
        if (m_pReader->entries.size() == kMaxEntries)
        {
            Log("CZipChunk::OpenForRead() refused: more than %zu entries", kMaxEntries);
            return false;
        }
        const std::int64_t size = entry->GetSize();
        // A negative (unknown) size passes here and adds nothing to the total; ReadEntryContent
        // refuses it later.
        if (size > kMaxEntrySize)
        {
            Log("CZipChunk::OpenForRead() refused: '%s' declares %lld bytes", EntryName(*entry).c_str(),
                static_cast<long long>(size));
            return false;
        }
        total += std::max<std::int64_t>(size, 0);
        // Checked after each addition of at most 1 MiB, so total cannot overflow. Thirty-two
        // entries of 1 MiB just pass.
        if (total > kMaxTotalSize)
        {
            Log("CZipChunk::OpenForRead() refused: the entries declare more than %lld bytes",
                static_cast<long long>(kMaxTotalSize));
            return false;
        }
        m_pReader->entries.push_back(std::move(entry));
    }
    // GetNextEntry returns null at the end and on damage alike; only the stream's last error tells
    // them apart. A damaged directory still opens, with the entries read so far.
    m_pReader->complete = m_pReader->zip.GetLastError() == wxSTREAM_EOF;
    return true;
}

bool CZipChunk::ReadEntryContent(wxZipEntry& entry, std::vector<unsigned char>& content)
{
    content.clear();
    const wxFileOffset size = entry.GetSize();
    if (size < 0 || size > kMaxEntrySize)
    {
        Log("CZipChunk::ReadEntry() '%s' refused: size %lld", EntryName(entry).c_str(),
            static_cast<long long>(size));
        return false;
    }
    wxZipInputStream& zip = m_pReader->zip;
    CStreamReader reader(zip);
    // Receives a byte only if the entry runs on past its declared size, which counts as damage.
    unsigned char beyond = 0;
    // Reading past the declared size makes the zip stream compare size and checksum with what it inflated.
    const bool whole = zip.OpenEntry(entry) && reader.ReadBlock(size, content) &&
                       zip.Read(&beyond, 1).LastRead() == 0 && zip.GetLastError() == wxSTREAM_EOF;
    if (!whole)
    {
        Log("CZipChunk::ReadEntry() '%s' is damaged", EntryName(entry).c_str());
        content.clear();
    }
    return whole;
}

bool CZipChunk::ReadEntry(const std::string& pattern, std::vector<unsigned char>& content, std::string* name)
{
    wxLogNull quiet;
    content.clear();
    if (!m_pReader)
        return false;
    for (const std::unique_ptr<wxZipEntry>& entry : m_pReader->entries)
    {
        if (!Matches(pattern, *entry))
            continue;
        // Set before the content is read, so the caller learns the name of a damaged entry too.
        if (name != nullptr)
            *name = EntryName(*entry);
        return ReadEntryContent(*entry, content);
    }
    return false;
}

bool CZipChunk::ListEntries(std::vector<std::string>& names)
{
    names.clear();
    if (!m_pReader)
        return false;
    for (const std::unique_ptr<wxZipEntry>& entry : m_pReader->entries)
        names.push_back(EntryName(*entry));
    // On false, names still holds the entries read before the damage.
    return m_pReader->complete;
}

bool CZipChunk::OpenForWrite()
{
    CloseWriter();
    m_pMemOut = std::make_unique<CByteOutputStream>();
    // The zip stream keeps writing into *m_pMemOut, so that must exist first. Level -1 is the
    // default compression.
    m_pZipOut = std::make_unique<wxZipOutputStream>(*m_pMemOut, -1, wxConvISO8859_1);
    m_writeOk = true;
    return true;
}

bool CZipChunk::OpenForUpdate(const void* bytes, std::size_t size, const std::string& pattern)
{
    wxLogNull quiet;
    CloseWriter();
    if (!OpenForRead(bytes, size))
        return false;
    OpenForWrite();
    m_pZipOut->CopyArchiveMetaData(m_pReader->zip);
    std::vector<unsigned char> content;
    for (const std::unique_ptr<wxZipEntry>& entry : m_pReader->entries)
    {
        // Leaves room for a replacement: with "07_*.dat" every entry of index 7 is dropped, and
        // the caller adds the new one with AddEntry.
        if (Matches(pattern, *entry))
            continue;
        const std::string name = EntryName(*entry);
        if (!IsWritableName(name) || !ReadEntryContent(*entry, content))
        {
            Log("CZipChunk::OpenForUpdate() '%s' left out", name.c_str());
            continue;
        }
        // The entry was read whole, so its raw bytes are sound; copying them keeps them as they are. A name
        // marked UTF-8 would be re-encoded by the copy, so such an entry is written anew under its bytes.
        if (IsMarkedUtf8(*entry) ? !AddEntry(name, content.data(), content.size())
                                 : !m_pZipOut->CopyEntry(entry->Clone(), m_pReader->zip))
            m_writeOk = false;
    }
    if (!m_pReader->complete || !m_writeOk)
    {
        Log("CZipChunk::OpenForUpdate() archive directory unreadable");
        // Drops the partly filled archive; the reader stays open.
        CloseWriter();
        return false;
    }
    return true;
}

wxOutputStream* CZipChunk::AddEntry(const std::string& name)
{
    wxLogNull quiet;
    if (!m_pZipOut || !m_writeOk)
        return nullptr;
    if (!IsWritableName(name))
    {
        Log("CZipChunk::AddEntry() name refused");
        // A refused name spoils the whole archive: later additions fail, and so does Finish.
        m_writeOk = false;
        return nullptr;
    }
    if (!m_pZipOut->PutNextEntry(NameToWx(name), wxDateTime::Now()))
    {
        m_writeOk = false;
        return nullptr;
    }
    // This is the zip stream itself, not one stream per entry, so the pointer dies with
    // CloseWriter.
    return m_pZipOut.get();
}

bool CZipChunk::AddEntry(const std::string& name, const void* data, std::size_t size)
{
    wxOutputStream* out = AddEntry(name);
    if (out == nullptr)
        return false;
    // An empty entry skips the write, so data may be null when size is 0. Closing at once brings
    // out this entry's errors here.
    if ((size > 0 && !out->WriteAll(data, size)) || !m_pZipOut->CloseEntry())
        m_writeOk = false;
    return m_writeOk;
}

bool CZipChunk::CopyEntry(CZipChunk& source, const std::string& name)
{
    wxLogNull quiet;
    if (!m_pZipOut || !m_writeOk || !source.m_pReader)
        return false;
    for (const std::unique_ptr<wxZipEntry>& entry : source.m_pReader->entries)
    {
        if (IsMarkedUtf8(*entry) || EntryName(*entry) != name)
            continue;
        // The output stream takes ownership of the entry it is given, hence the clone: source
        // keeps its own list.
        if (!m_pZipOut->CopyEntry(entry->Clone(), source.m_pReader->zip))
            m_writeOk = false;
        return m_writeOk;
    }
    // m_writeOk is untouched here, so the caller can still add the entry another way.
    return false;
}

bool CZipChunk::Finish(std::vector<unsigned char>& archive)
{
    wxLogNull quiet;
    archive.clear();
    if (!m_pZipOut)
        return false;
    // Close comes first because it writes the directory; only then are the bytes complete and the
    // stream's state final.
    bool ok = m_pZipOut->Close() && m_writeOk && m_pMemOut->IsOk();
    if (ok)
    {
        archive = m_pMemOut->TakeBytes();
    }
    if (!ok)
        archive.clear();
    CloseWriter();
    return ok;
}

void CZipChunk::CloseWriter()
{
    // The zip stream goes first: its destructor may still write into m_pMemOut.
    m_pZipOut.reset();
    m_pMemOut.reset();
    m_writeOk = false;
}
