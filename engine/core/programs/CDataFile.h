#pragma once
// The system's own small data files (module data and global settings "vmd", custom waves "vmw"):
// the text "Orvel Kade;Virmol;" and the extension (no terminator), the payload length as a little-endian
// int32, then the payload, a program blob (CProgramBlob).
//
// Reading checks the header, refuses a negative or oversized length and one the file does not really hold
// before allocating, and hands out the payload only whole. Writing replaces the file atomically. Errors the
// user must see come back as text from GetLastError; the file manager decides whether to show them.
//
// GUI thread, or the host thread that constructs and destroys the instance.

#include "engine/core/programs/CFileError.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

class CModuleEnv;

class CDataFile
{
public:
    static constexpr const char* kHeaderPrefix = "Orvel Kade;Virmol;";

    // env receives the log lines; it may be null.
    explicit CDataFile(CModuleEnv* env = nullptr);

    static std::string MakeHeader(const std::string& extension);
    // "<user data directory>/<product>GlobalSettings.vmd": the global parameters of every instance.
    static wxString MakeGlobalSettingsPath(const std::string& productName);

    bool WriteDataFile(const void* bytes, std::size_t size, const wxString& path,
                       const std::string& extension);
    bool ReadDataFile(std::vector<unsigned char>& bytes, const wxString& path, const std::string& extension);
    // The reading steps after the file is open; path only names the file in messages.
    bool Read(wxInputStream& stream, std::vector<unsigned char>& bytes, const wxString& path,
              const std::string& extension);

    const std::string& GetLastError() const { return m_error.Get(); }

private:
    CFileError m_error;
};
