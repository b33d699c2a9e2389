#pragma once
// The per-user folder of the application's own files (logs, global settings, fonts).

#include <string>

// wxWidgets' user data directory of the running application, in the XDG layout on Linux
// ($XDG_DATA_HOME/<app name>, else ~/.local/share/<app name>). Created (with its parents) when missing.
// Without a wxWidgets application object the name "Virmol" is used. Returns an empty string when no
// directory can be determined.
std::string GetUserDataDirectory();
