#include "platform/os/UserDataDirectory.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace
{
// Always the instrument's own folder: inside a host that is itself a wxWidgets program the application
// object (and its name) is the host's, and the logs and settings would land in the host's folder.
constexpr const char* kFolderName = "Virmol";

#ifdef __UNIX__
// The XDG base directory layout. wxWidgets 3.2 still answers ~/.<app> for the user data directory even with
// its XDG file layout selected, so the rule is applied here: $XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share.
wxString XdgDataHome()
{
    wxString home;
    if (wxGetEnv("XDG_DATA_HOME", &home) && wxIsAbsolutePath(home))
        return home;
    return wxFileName::GetHomeDir() + "/.local/share";
}
#endif
} // namespace

std::string GetUserDataDirectory()
{
#ifdef __UNIX__
    const wxString directory = XdgDataHome() + "/" + wxString(kFolderName);
#else
    const wxString directory =
        (wxAppConsole::GetInstance() != nullptr ? wxStandardPaths::Get().GetUserConfigDir()
                                                : wxGetHomeDir()) +
        "/" + kFolderName;
#endif
    if (!wxFileName::DirExists(directory))
        wxFileName::Mkdir(directory, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return std::string(directory.utf8_str());
}
