#include "gui/platform/CX11ErrorTrap.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace
{
GdkDisplay* X11Display()
{
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? display : nullptr;
}
} // namespace

CX11ErrorTrap::CX11ErrorTrap() : m_pDisplay(X11Display())
{
    if (m_pDisplay != nullptr)
        gdk_x11_display_error_trap_push(static_cast<GdkDisplay*>(m_pDisplay));
}

CX11ErrorTrap::~CX11ErrorTrap()
{
    if (m_pDisplay != nullptr)
        gdk_x11_display_error_trap_pop_ignored(static_cast<GdkDisplay*>(m_pDisplay));
}

int CX11ErrorTrap::Sync()
{
    if (m_pDisplay == nullptr)
        return 0;
    GdkDisplay* display = static_cast<GdkDisplay*>(m_pDisplay);
    // Pop and push again: popping waits for the server and reports what went wrong so far.
    const int error = gdk_x11_display_error_trap_pop(display);
    gdk_x11_display_error_trap_push(display);
    return error;
}
