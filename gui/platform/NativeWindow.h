#pragma once
// The editor's windows in a Linux host's X11 window. On Linux effEditOpen hands the editor an X11 window id:
// the editor's frame is an undecorated top-level of its own, whose X11 window is reparented into the host's
// window (a plain reparent works in every host measured; XEmbed did not). Only this layer includes GTK, GDK
// or X11 headers.
//
// GUI thread only (the thread that started the toolkit).

#include <string>

class wxPoint;
class wxTopLevelWindow;
class wxWindow;

namespace guiplatform
{
// Before the toolkit starts: the editor needs X11 (reparenting), also on a Wayland desktop (XWayland).
void PrepareToolkitStart();

// Puts the frame's X11 window into the host's window at (0, 0), hidden; false with a reason when the host's
// window cannot take it (a bad id, no X11 display).
bool EmbedInHostWindow(wxTopLevelWindow& frame, unsigned long hostWindow, std::string& reason);
// Hides the frame and gives its window back to the screen's root, so that deleting it leaves the host's
// window alone. When the host destroyed its window (and ours with it) first, it only takes the frame's
// widgets off their dead windows (ForgetDeadNativeWindows).
void ReleaseFromHostWindow(wxTopLevelWindow& frame);
// True once the X11 window of the embedded frame was destroyed from outside (the host destroyed its window
// before closing the editor).
bool IsNativeWindowGone(const wxTopLevelWindow& frame);
// True when the host's window is gone: destroyed from outside as above, or no longer known to the X server
// (destroyed just now; the toolkit has not heard of it yet).
bool IsHostWindowGone(const wxTopLevelWindow& frame, unsigned long hostWindow);
// For a frame whose host window is gone: its widgets leave their windows (unrealised) without being shown,
// hidden or drawn again, so that deleting them creates no window under a dead parent; the server's errors
// about the windows already gone are caught. The frame is never shown again.
void ForgetDeadNativeWindows(wxTopLevelWindow& frame);

// Keyboard focus for a reparented frame (the window manager gives it none): taken on a click inside it.
void TakeKeyboardFocus(wxTopLevelWindow& frame);

// Where the window's top-left corner is on the screen. A frame reparented into a host's window knows only its
// position inside that window; floating frames are placed in root coordinates.
wxPoint ScreenPosition(const wxWindow& window);
// Keeps a floating frame above the host's top-level window (the one holding the host window that holds ours).
void MakeTransientForHost(wxTopLevelWindow& floating, const wxTopLevelWindow& editorFrame);
// Moves a top-level frame to a position on the screen.
void MoveOnScreen(wxTopLevelWindow& frame, const wxPoint& position);

// The requests this process has sent its X server so far (0 without an X11 display): what a piece of work
// costs the server, counted (a round trip, a drawing) where timing it would say little.
unsigned long SentXRequestCount();

// The GLib main context runs the toolkit's timers, repaints and events. Many Linux hosts are not GLib
// programs: the host's editor idle call runs whatever is due, without blocking and with a bound. Does
// nothing when the host itself runs the context (a GTK host) or when called from inside such a run.
void RunDueToolkitWork();
} // namespace guiplatform
