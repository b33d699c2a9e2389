#pragma once
// Small helpers for tests on file formats: byte buffers built by hand, scratch folders, whole-file reads.

#include <wx/filefn.h>
#include <wx/filename.h>
#include <zlib.h>

#include <csignal>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline void PutLE16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

inline void PutLE32(Bytes& b, std::size_t at, std::uint32_t v)
{
    PutLE16(b, at, v & 0xFFFF);
    PutLE16(b, at + 2, v >> 16);
}

inline void PutBE32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

inline void AppendLE(Bytes& b, std::uint32_t v, int count)
{
    for (int i = 0; i < count; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Positions of the fields a test patches in an archive built by StoredZip.
struct StoredZipLayout
{
    std::vector<std::size_t> localHeaders;
    std::vector<std::size_t> centralHeaders;
    std::size_t endRecord = 0;
};

// A zip archive written by hand, entries stored uncompressed: the format as any tool writes it, and a
// fixture whose every field a test can overwrite.
inline Bytes StoredZip(const std::vector<std::pair<std::string, std::string>>& entries,
                       StoredZipLayout* layout = nullptr)
{
    Bytes zip;
    Bytes central;
    StoredZipLayout where;
    for (const auto& [name, content] : entries)
    {
        const std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
        const std::size_t offset = zip.size();
        where.localHeaders.push_back(offset);
        AppendLE(zip, 0x04034b50, 4);
        AppendLE(zip, 20, 2); // version needed
        AppendLE(zip, 0, 2);  // flags
        AppendLE(zip, 0, 2);  // stored
        AppendLE(zip, 0, 4);  // time and date
        AppendLE(zip, crc, 4);
        AppendLE(zip, static_cast<std::uint32_t>(content.size()), 4);
        AppendLE(zip, static_cast<std::uint32_t>(content.size()), 4);
        AppendLE(zip, static_cast<std::uint32_t>(name.size()), 2);
        AppendLE(zip, 0, 2);
        zip.insert(zip.end(), name.begin(), name.end());
        zip.insert(zip.end(), content.begin(), content.end());

        where.centralHeaders.push_back(central.size()); // relative until the directory's place is known
        AppendLE(central, 0x02014b50, 4);
        AppendLE(central, 20, 2); // made by
        AppendLE(central, 20, 2);
        AppendLE(central, 0, 2);
        AppendLE(central, 0, 2);
        AppendLE(central, 0, 4);
        AppendLE(central, crc, 4);
        AppendLE(central, static_cast<std::uint32_t>(content.size()), 4);
        AppendLE(central, static_cast<std::uint32_t>(content.size()), 4);
        AppendLE(central, static_cast<std::uint32_t>(name.size()), 2);
        AppendLE(central, 0, 2); // extra
        AppendLE(central, 0, 2); // comment
        AppendLE(central, 0, 2); // disk
        AppendLE(central, 0, 2); // internal attributes
        AppendLE(central, 0, 4); // external attributes
        AppendLE(central, static_cast<std::uint32_t>(offset), 4);
        central.insert(central.end(), name.begin(), name.end());
    }
    const std::size_t directoryOffset = zip.size();
    for (std::size_t& at : where.centralHeaders)
        at += directoryOffset;
    zip.insert(zip.end(), central.begin(), central.end());
    where.endRecord = zip.size();
    AppendLE(zip, 0x06054b50, 4);
    AppendLE(zip, 0, 4);
    AppendLE(zip, static_cast<std::uint32_t>(entries.size()), 2);
    AppendLE(zip, static_cast<std::uint32_t>(entries.size()), 2);
    AppendLE(zip, static_cast<std::uint32_t>(central.size()), 4);
    AppendLE(zip, static_cast<std::uint32_t>(directoryOffset), 4);
    AppendLE(zip, 0, 2);
    if (layout != nullptr)
        *layout = where;
    return zip;
}

// A fresh folder below the tests' scratch data directory (removed with it when the test process ends).
class ScratchDir
{
public:
    ScratchDir()
    {
        const char* parent = std::getenv("XDG_DATA_HOME");
        std::string path = std::string(parent != nullptr ? parent : "/tmp") + "/scratch-XXXXXX";
        if (mkdtemp(path.data()) != nullptr)
            m_path = path;
    }
    ~ScratchDir() { wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }
    // Names of the files in the folder (to see that no temporary file was left behind).
    std::vector<std::string> List() const
    {
        std::vector<std::string> names;
        wxString found = wxFindFirstFile(m_path + "/*");
        for (; !found.empty(); found = wxFindNextFile())
            names.push_back(wxFileName(found).GetFullName().ToStdString());
        return names;
    }

private:
    std::string m_path;
};

inline Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Output of a shell command; the test fails when the command does.
inline std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int result = pipe != nullptr ? pclose(pipe) : -1;
    if (status != nullptr)
        *status = result;
    return output;
}

// While it lives, files of this process cannot grow beyond the given size: writes past it fail as on a full
// disk (the signal such a write raises is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
