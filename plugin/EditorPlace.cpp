/*
 * Turns three plain inputs into a place and the reason to log, through one chain of tests whose
 * order matters: a missing display outweighs any variable. It reads no environment itself and
 * keeps nothing between calls.
 */
#include "plugin/EditorPlace.h"

#include <cstring>

namespace
{
constexpr const char* kInProcessValue = "inprocess";
constexpr const char* kProcessValue = "process";

// Leaves variableIgnored false; the caller sets it after the chain, since each branch assigns the
// whole struct and would overwrite it.
EditorPlaceChoice Choice(EditorPlace place, const std::string& reason)
{
    EditorPlaceChoice choice;
    choice.place = place;
    choice.reason = reason;
    return choice;
}
} // namespace

EditorPlaceChoice ChooseEditorPlace(bool displayPresent, const char* variable, bool gtk2InProcess)
{
    // The match is exact: "InProcess" equals neither value, so with a display and no GTK 2 the
    // result is kInProcess with variableIgnored true.
    const bool inProcess = variable != nullptr && std::strcmp(variable, kInProcessValue) == 0;
    const bool process = variable != nullptr && std::strcmp(variable, kProcessValue) == 0;
    EditorPlaceChoice choice;
    if (!displayPresent)
        choice = Choice(EditorPlace::kNone, "no display");
    else if (inProcess && gtk2InProcess)
        choice = Choice(EditorPlace::kNone, std::string(kGtk2HostReason) + " (" + kEditorPlaceVariable + "=" +
                                                kInProcessValue + ")");
    else if (inProcess)
        choice = Choice(EditorPlace::kInProcess, "");
    else if (process)
        choice = Choice(EditorPlace::kProcess, std::string(kEditorPlaceVariable) + "=" + kProcessValue);
    else if (gtk2InProcess)
        choice = Choice(EditorPlace::kProcess, "the host runs GTK 2");
    else
        choice = Choice(EditorPlace::kInProcess, "");
    // An empty value is as good as unset; anything else unknown is worth a line.
    choice.variableIgnored = variable != nullptr && variable[0] != '\0' && !inProcess && !process;
    return choice;
}
