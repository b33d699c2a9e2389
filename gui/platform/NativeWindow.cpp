#include "gui/platform/NativeWindow.h"

#include "gui/platform/CX11ErrorTrap.h"

#include <wx/gdicmn.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Marks a frame whose X11 window was destroyed from outside; set on the frame's GTK widget.
constexpr const char* kGoneKey = "virmol-native-window-gone";
// The most GLib sources one idle call dispatches: enough for a burst of repaints and events, small enough
// that a flood of them cannot keep the host's call from returning.
constexpr int kMaxDispatchesPerIdle = 64;

Display* XDisplay()
{
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

// The frame's own X11 window, made if it does not exist yet; 0 when there is none.
Window OwnXWindow(const wxWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    if (widget == nullptr)
        return 0;
    if (!gtk_widget_get_realized(widget))
        gtk_widget_realize(widget);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    return gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow) ? GDK_WINDOW_XID(gdkWindow) : 0;
}

// GTK treats an X11 window destroyed from outside like a close request of a top-level and destroys the widget
// behind wxWidgets' back. Answering the event keeps the widget; the frame is deleted by its owner at close.
gboolean OnDestroyedFromOutside(GtkWidget* widget, GdkEvent*, gpointer)
{
    g_object_set_data(G_OBJECT(widget), kGoneKey, GINT_TO_POINTER(1));
    return TRUE;
}

bool WindowExists(Display* display, Window window)
{
    CX11ErrorTrap trap;
    XWindowAttributes attributes;
    const bool answered = XGetWindowAttributes(display, window, &attributes) != 0;
    return trap.Sync() == 0 && answered;
}

// Lets a widget whose windows the server destroyed let go of them: unrealised, the widgets only let go of
// their windows (the toolkit's requests about windows it did not know were gone fail, caught here). Hiding
// instead would end the frame clock's updates of a window that is gone, and a text field disposed of while
// realised makes its icon windows under its dead parent: both warn. The focus leaves with them, which the
// toolkit's debug log would report on standard error.
void LetGoOfDeadWindows(GtkWidget* widget)
{
    g_object_set_data(G_OBJECT(widget), kGoneKey, GINT_TO_POINTER(1));
    if (!gtk_widget_get_realized(widget))
        return;
    const wxLogNull quiet;
    CX11ErrorTrap trap;
    gtk_widget_unrealize(widget);
    trap.Sync();
}

gboolean LetGoOfDeadWindowsOnce(gpointer data)
{
    GtkWidget* widget = static_cast<GtkWidget*>(data);
    LetGoOfDeadWindows(widget);
    g_object_unref(widget);
    return G_SOURCE_REMOVE;
}

// The server says the frame's window is gone (the host destroyed its window, and ours inside it). The
// toolkit is kept from learning of it (the event is dropped): it would mark the windows destroyed under
// widgets still mapped and realised, and every later hide or teardown of the frame would warn. The widgets
// let go of their windows right after this event, before anything else runs (no paint, no timer): not
// inside this filter, whose window the unrealising destroys while the toolkit still walks its filters.
GdkFilterReturn OnNativeEvent(GdkXEvent* nativeEvent, GdkEvent*, gpointer data)
{
    const XEvent* event = static_cast<const XEvent*>(nativeEvent);
    if (event->type != DestroyNotify || event->xdestroywindow.window != event->xdestroywindow.event)
        return GDK_FILTER_CONTINUE;
    GtkWidget* widget = static_cast<wxTopLevelWindow*>(data)->GetHandle();
    if (widget == nullptr)
        return GDK_FILTER_CONTINUE;
    g_object_set_data(G_OBJECT(widget), kGoneKey, GINT_TO_POINTER(1));
    g_idle_add_full(G_PRIORITY_HIGH, LetGoOfDeadWindowsOnce, g_object_ref(widget), nullptr);
    return GDK_FILTER_REMOVE;
}

// Once per frame: a frame kept between opens comes back with the same windows (a close only hides them).
void WatchForDestructionFromOutside(wxTopLevelWindow& frame)
{
    GtkWidget* widget = frame.GetHandle();
    if (g_signal_handler_find(widget, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                              reinterpret_cast<gpointer>(&OnDestroyedFromOutside), nullptr) != 0)
        return;
    g_signal_connect(widget, "destroy-event", G_CALLBACK(OnDestroyedFromOutside), nullptr);
    // Goes with the frame's window (destroyed with the frame, or let go of when the host's goes).
    gdk_window_add_filter(gtk_widget_get_window(widget), OnNativeEvent, &frame);
}

// The top-level window that holds window: the ancestor whose parent is the root.
Window TopLevelAncestor(Display* display, Window window)
{
    CX11ErrorTrap trap;
    for (int depth = 0; depth < 64 && window != 0; ++depth)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
    return 0;
}
} // namespace

namespace guiplatform
{
void PrepareToolkitStart()
{
    gdk_set_allowed_backends("x11");
}

bool EmbedInHostWindow(wxTopLevelWindow& frame, unsigned long hostWindow, std::string& reason)
{
    Display* display = XDisplay();
    if (display == nullptr)
    {
        reason = "no X11 display";
        return false;
    }
    if (hostWindow == 0 || !WindowExists(display, hostWindow))
    {
        reason = "the host's window does not exist";
        return false;
    }
    const Window own = OwnXWindow(frame);
    if (own == 0)
    {
        reason = "the editor frame has no X11 window";
        return false;
    }
    WatchForDestructionFromOutside(frame);
    CX11ErrorTrap trap;
    XReparentWindow(display, own, hostWindow, 0, 0);
    if (trap.Sync() != 0)
    {
        reason = "the host's window refused ours";
        return false;
    }
    return true;
}

void ReleaseFromHostWindow(wxTopLevelWindow& frame)
{
    if (IsNativeWindowGone(frame))
    {
        ForgetDeadNativeWindows(frame);
        return;
    }
    Display* display = XDisplay();
    CX11ErrorTrap trap;
    frame.Hide();
    if (display != nullptr)
    {
        const Window own = OwnXWindow(frame);
        if (own != 0)
            XReparentWindow(display, own, DefaultRootWindow(display), 0, 0);
    }
    trap.Sync();
}

bool IsNativeWindowGone(const wxTopLevelWindow& frame)
{
    GtkWidget* widget = frame.GetHandle();
    return widget != nullptr && g_object_get_data(G_OBJECT(widget), kGoneKey) != nullptr;
}

bool IsHostWindowGone(const wxTopLevelWindow& frame, unsigned long hostWindow)
{
    if (IsNativeWindowGone(frame))
        return true;
    Display* display = XDisplay();
    return display != nullptr && hostWindow != 0 && !WindowExists(display, hostWindow);
}

void ForgetDeadNativeWindows(wxTopLevelWindow& frame)
{
    if (GtkWidget* widget = frame.GetHandle())
        LetGoOfDeadWindows(widget);
}

void TakeKeyboardFocus(wxTopLevelWindow& frame)
{
    Display* display = XDisplay();
    if (display == nullptr || IsNativeWindowGone(frame))
        return;
    const Window own = OwnXWindow(frame);
    if (own == 0)
        return;
    CX11ErrorTrap trap;
    XSetInputFocus(display, own, RevertToParent, CurrentTime);
    trap.Sync();
}

wxPoint ScreenPosition(const wxWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (gdkWindow == nullptr)
        return window.GetPosition();
    CX11ErrorTrap trap;
    int x = 0, y = 0;
    gdk_window_get_origin(gdkWindow, &x, &y);
    return wxPoint(x, y);
}

void MakeTransientForHost(wxTopLevelWindow& floating, const wxTopLevelWindow& editorFrame)
{
    Display* display = XDisplay();
    if (display == nullptr || IsNativeWindowGone(editorFrame))
        return;
    const Window hostTopLevel = TopLevelAncestor(display, OwnXWindow(editorFrame));
    const Window own = OwnXWindow(floating);
    if (hostTopLevel == 0 || own == 0)
        return;
    CX11ErrorTrap trap;
    XSetTransientForHint(display, own, hostTopLevel);
    trap.Sync();
}

void MoveOnScreen(wxTopLevelWindow& frame, const wxPoint& position)
{
    frame.Move(position);
    Display* display = XDisplay();
    const Window own = display != nullptr ? OwnXWindow(frame) : 0;
    if (own == 0)
        return;
    // Also straight to the server: the toolkit skips a move to where it believes the frame already is.
    CX11ErrorTrap trap;
    XMoveWindow(display, own, position.x, position.y);
    trap.Sync();
}

unsigned long SentXRequestCount()
{
    Display* display = XDisplay();
    return display != nullptr ? XNextRequest(display) - 1 : 0;
}

void RunDueToolkitWork()
{
    static bool running = false; // this thread is inside the loop below
    if (running || g_main_depth() > 0)
        return;
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context))
        return; // another thread runs the context
    running = true;
    {
        // The toolkit's own requests here may name windows the host has destroyed meanwhile (with ours inside
        // them): GDK's handler would end the host's process for the BadWindow that comes back.
        CX11ErrorTrap trap;
        for (int dispatched = 0;
             dispatched < kMaxDispatchesPerIdle && g_main_context_iteration(context, FALSE); ++dispatched)
        {
        }
    }
    running = false;
    g_main_context_release(context);
}
} // namespace guiplatform
