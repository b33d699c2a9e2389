#pragma once
// Where an instance's editor runs, chosen when the host opens it: in the host's process, in a process of its
// own, or nowhere. Plain inputs, so that the choice can be tried without a display or a host.

#include <string>

enum class EditorPlace
{
    kNone,      // no editor: the open answers 0 and the host keeps its generic view
    kInProcess, // the editor library in the host's process
    kProcess,   // an editor process of its own, embedded in the host's window
};

struct EditorPlaceChoice
{
    EditorPlace place = EditorPlace::kNone;
    // Why no editor (kNone) or why a process of its own (kProcess), for the log; empty for kInProcess.
    std::string reason;
    // The variable held something other than its two values and counted as unset.
    bool variableIgnored = false;
};

// The environment variable a user or a test sets to choose the place: "inprocess" or "process".
constexpr const char* kEditorPlaceVariable = "VIRMOL_EDITOR";
// Why an editor in the host's process cannot be where GTK 2 is loaded already.
constexpr const char* kGtk2HostReason =
    "the host runs GTK 2 (Ardour, qtractor and the like); a GTK 3 editor would take it down";

// displayPresent: a display can be reached; variable: the variable's value, null when unset; gtk2InProcess:
// GTK 2 is loaded in the host's process. The first rule that holds decides:
//   no display                          nowhere
//   "inprocess" where GTK 2 is loaded   nowhere (the host's process cannot take a GTK 3 editor)
//   "inprocess"                         in the host's process
//   "process"                           in a process of its own
//   GTK 2 loaded                        in a process of its own
//   otherwise                           in the host's process
EditorPlaceChoice ChooseEditorPlace(bool displayPresent, const char* variable, bool gtk2InProcess);
