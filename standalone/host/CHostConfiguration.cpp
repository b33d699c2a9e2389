/*
 * Keeps the settings in memory through wxFileConfig and pushes them to disk after each change made
 * by WriteText or WriteGroup. Both end in FlushOrReport, which turns a failed flush into at most
 * one box per object. Keys and values are UTF-8 outside this class and wxString inside, converted
 * on the way in and out.
 */
#include "standalone/host/CHostConfiguration.h"

#include "standalone/host/CHostUi.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdlib>

namespace
{
// Only an absolute XDG_CONFIG_HOME counts: "/srv/conf" gives "/srv/conf/VirmolSolo", while an
// unset, empty or relative value such as "conf" gives the folder under ~/.config.
wxString ConfigFolder()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const wxString base = configHome != nullptr && configHome[0] == '/' ? wxString::FromUTF8(configHome)
                                                                        : wxGetHomeDir() + "/.config";
    return base + "/VirmolSolo";
}
} // namespace

std::string CHostConfiguration::FilePath()
{
    return std::string((ConfigFolder() + "/VirmolSolo.conf").utf8_str());
}

// FilePath is called twice because the base is constructed before m_path exists. The folder can be
// made after the base has read the file, as only a write needs it.
CHostConfiguration::CHostConfiguration()
    // wxCONFIG_USE_LOCAL_FILE: with the global-file style alone the file config writes nothing on Linux.
    : wxFileConfig("VirmolSolo", wxEmptyString, wxString::FromUTF8(FilePath()), wxEmptyString,
                   wxCONFIG_USE_LOCAL_FILE),
      m_path(FilePath())
{
    const wxString folder = wxFileName(wxString::FromUTF8(m_path)).GetPath();
    const wxLogNull quiet; // a folder that cannot be made is reported at the first write, once
    if (!wxFileName::DirExists(folder))
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

CHostConfiguration::~CHostConfiguration()
{
    // Everything was flushed when written; a folder that refused then would only refuse again.
    DisableAutoSave();
}

std::string CHostConfiguration::ReadText(const char* key, const std::string& fallback) const
{
    wxString value;
    // The fallback stands in for a missing key only; a key stored with an empty value returns the
    // empty text.
    if (!Read(wxString::FromUTF8(key), &value))
        return fallback;
    return std::string(value.utf8_str());
}

void CHostConfiguration::WriteText(const char* key, const std::string& value)
{
    Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
    FlushOrReport();
}

std::map<std::string, std::string> CHostConfiguration::ReadGroup(const std::string& group)
{
    std::map<std::string, std::string> entries;
    // The trailing slash matters: the changer takes what precedes the last slash as the path, so
    // "/ALSA/" enters the group and "/ALSA" would stay at the root. Its destructor restores the
    // previous path.
    const wxConfigPathChanger inGroup(this, "/" + wxString::FromUTF8(group) + "/");
    wxString key;
    long cookie = 0;
    for (bool more = GetFirstEntry(key, cookie); more; more = GetNextEntry(key, cookie))
        entries[std::string(key.utf8_str())] = std::string(Read(key, wxString()).utf8_str());
    return entries;
}

void CHostConfiguration::WriteGroup(const std::string& group,
                                    const std::map<std::string, std::string>& entries)
{
    {
        // The inner scope puts the path back before the flush, and all entries share that one
        // flush.
        const wxConfigPathChanger inGroup(this, "/" + wxString::FromUTF8(group) + "/");
        for (const auto& [key, value] : entries)
            Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
    }
    FlushOrReport();
}

void CHostConfiguration::FlushOrReport()
{
    bool flushed = false;
    {
        const wxLogNull quiet; // the toolkit's own lines would repeat at every write
        flushed = Flush();
    }
    if (!flushed)
        ReportUnwritableOnce();
}

void CHostConfiguration::ReportUnwritableOnce()
{
    if (m_reported)
        return;
    // Set before the box, which may be modal: a write that fails while it is open raises no second
    // one.
    m_reported = true;
    hostui::ShowBox("The settings cannot be written to " + m_path +
                        ". The program runs on; changed settings are not kept.",
                    "Settings");
}
