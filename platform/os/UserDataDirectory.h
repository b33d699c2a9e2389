#pragma once
// The per-user folder of the application's own files (logs, global settings, fonts).

#include <string>

// The instrument's own per-user data folder "Virmol", in the XDG layout on Linux ($XDG_DATA_HOME/Virmol,
// else ~/.local/share/Virmol), whatever the running wxWidgets application is called (a host that is itself
// a wxWidgets program has its own name). Created (with its parents) when missing. Returns an empty string
// when no directory can be determined.
std::string GetUserDataDirectory();
