/*
 * Frames a payload with a text header and its length, and takes it out of that frame again.
 * Writing builds the whole file in memory and hands it over in one call. Reading opens the file
 * and passes the stream to Read, which checks header, length and payload in that order. Each
 * operation first clears m_error, so the text kept there belongs to the latest one.
 */
#include "engine/core/programs/CDataFile.h"

#include "engine/core/programs/CStreamReader.h"
#include "engine/core/programs/vmByteOrder.h"
#include "platform/os/UserDataDirectory.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <cstring>
#include <limits>

CDataFile::CDataFile(CModuleEnv* env) : m_error(env) {}

std::string CDataFile::MakeHeader(const std::string& extension)
{
    // The prefix has 18 characters, so extension "vmd" gives a 21-byte header; with the 4-byte
    // length, the payload starts at offset 25.
    return kHeaderPrefix + extension;
}

wxString CDataFile::MakeGlobalSettingsPath(const std::string& productName)
{
    return wxString::FromUTF8(GetUserDataDirectory() + "/" + productName + "GlobalSettings.vmd");
}

bool CDataFile::WriteDataFile(const void* bytes, std::size_t size, const wxString& path,
                              const std::string& extension)
{
    m_error.Clear();
    // The length field is a signed 32-bit number, so a larger payload would not fit it. Null bytes
    // are accepted with size 0, which writes a file of header and length alone.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        (bytes == nullptr && size > 0))
        return m_error.SetForPath("File '%s': write operation failed", path);
    const std::string header = MakeHeader(extension);
    std::vector<unsigned char> file(header.begin(), header.end());
    AppendInt32(file, static_cast<std::int32_t>(size), false);
    const unsigned char* begin = static_cast<const unsigned char*>(bytes);
    file.insert(file.end(), begin, begin + size);
    return m_error.WriteFile(path, file.data(), file.size());
}

bool CDataFile::ReadDataFile(std::vector<unsigned char>& bytes, const wxString& path,
                             const std::string& extension)
{
    // Stays in force until this method returns, so wxWidgets is also silent while Read works on
    // the stream.
    wxLogNull quiet;
    m_error.Clear();
    bytes.clear();
    if (!wxFileExists(path))
        return m_error.SetForPath("File '%s' does not exist", path);
    wxFileInputStream file(path);
    if (!file.IsOk())
        return m_error.SetForPath("File '%s' cannot be opened", path);
    return Read(file, bytes, path, extension);
}

bool CDataFile::Read(wxInputStream& stream, std::vector<unsigned char>& bytes, const wxString& path,
                     const std::string& extension)
{
    m_error.Clear();
    bytes.clear();
    CStreamReader reader(stream);
    const std::string expected = MakeHeader(extension);
    std::vector<char> header(expected.size());
    // The extension is part of the comparison, so a "vmw" file read as "vmd" fails here.
    if (!reader.ReadBytes(header.data(), header.size()) ||
        std::memcmp(header.data(), expected.data(), expected.size()) != 0)
        return m_error.SetForPath("File '%s': invalid format", path);
    std::int32_t length = 0;
    if (!reader.ReadInt32LE(length))
        return m_error.Set("Error reading file length");
    if (!reader.ReadBlock(length, bytes))
        return m_error.Set("Invalid file length (" + std::to_string(length) + ")");
    return true;
}
