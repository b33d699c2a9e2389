#include "engine/voice/recorder/vmWavSink.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <filesystem>
#include <system_error>

bool vmWavFileSink::Fail()
{
    m_error = wxSysErrorMsgStr(wxSysErrorCode()).utf8_string();
    return false;
}

bool vmWavFileSink::Open(const std::string& path)
{
    // The toolkit would log its own message (from the writer thread, for a log nobody reads); the caller
    // reports the failure.
    wxLogNull quiet;
    const wxString name = wxString::FromUTF8(path);
    if (path.empty() || wxDirExists(name))
    {
        m_error = "not a file name";
        return false;
    }
    if (!m_file.Create(name, true, wxS_DEFAULT))
        return Fail();
    m_path = path;
    return true;
}

bool vmWavFileSink::Write(const void* data, std::size_t bytes, std::size_t& written)
{
    wxLogNull quiet;
    written = 0;
    const auto* pBytes = static_cast<const char*>(data);
    // A write may take only part of the bytes (a device filling up): the next one then tells why.
    while (written < bytes)
    {
        const std::size_t n = m_file.Write(pBytes + written, bytes - written);
        if (n == 0)
            return Fail();
        written += n;
    }
    return true;
}

bool vmWavFileSink::Rewind()
{
    wxLogNull quiet;
    return m_file.Seek(0) == 0 || Fail();
}

bool vmWavFileSink::Close()
{
    wxLogNull quiet;
    if (!m_file.IsOpened())
        return true;
    return m_file.Close() || Fail();
}

void vmWavFileSink::Discard()
{
    Close();
    std::error_code error;
    const std::filesystem::path path = std::filesystem::u8path(m_path);
    if (!m_path.empty() && std::filesystem::is_regular_file(path, error))
        std::filesystem::remove(path, error);
    m_path.clear();
}
