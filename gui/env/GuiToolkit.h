#pragma once
// The GUI application of the editor, started once per process on the thread that first opens an editor (the
// host's GUI thread; Ardour's is not its main thread), never at load: scanners and render servers load the
// plug-in without a display. A host that is itself a wxWidgets program brings its own application, which is
// used as it is.

#include <string>

namespace guitoolkit
{
// Starts the toolkit unless it runs; false with a reason when it cannot (no display, or a wxWidgets
// application without GUI that is not ours owns the process). isOwnConsole: the application running now is
// the plug-in's console application, which the GUI application replaces. A failed start is not tried again.
bool Start(bool isOwnConsole, std::string& reason);
// True on the thread that runs the toolkit (also when a wxWidgets host started it).
bool IsToolkitThread();
// The toolkit's idle work otherwise sends an idle and an update-UI event to each of the editor's several
// hundred windows after every event (the 100 ms timer's included); the editor drives its updates from its own
// timer and uses neither. A window that wants them asks (wxWS_EX_PROCESS_IDLE). For the application that
// runs the editor, before its windows exist.
void SendIdleEventsOnRequestOnly();
} // namespace guitoolkit
