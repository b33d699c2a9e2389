#pragma once
// Runs the toolkit's event loop for a while, as a wxWidgets host does between the user's actions: timers
// fire, repaints and queued events are handled.

#include <wx/evtloop.h>
#include <wx/timer.h>

namespace guitest
{
inline void RunEventLoop(int milliseconds)
{
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(milliseconds);
    loop.Run();
}
} // namespace guitest
