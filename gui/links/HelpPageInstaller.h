#pragma once
// Installs the help pages the editor carries into the help folder of the user data directory, beside the
// fonts, so that the help links find them in any host, whether or not the run command installed them first.
// A page already there is kept when it holds the same bytes and replaced when it differs (an older build's, a
// damaged one); other files of the folder are left alone.
//
// GUI thread: the plug-in's editor environment installs them when it starts.

#include "gui/resources/GuiResourceTables.h"

#include <functional>
#include <string>

using HelpInstallLog = std::function<void(const std::string& line)>;

// Every page of table under folder, with the sub-folders their paths name. False when a page could not be
// written (logged); the others are installed all the same.
bool InstallHelpPages(const std::string& folder, const HelpPageTable& table, const HelpInstallLog& log);
