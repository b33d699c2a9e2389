#include "gui/platform/FontResolution.h"

#include <gdk/gdk.h>

namespace guiplatform
{
double FontResolution()
{
    constexpr double kDefaultResolution = 96.0;
    GdkScreen* screen = gdk_screen_get_default();
    const double resolution = screen != nullptr ? gdk_screen_get_resolution(screen) : -1.0;
    // GDK answers -1 when nothing set one: its text then uses the default.
    return resolution > 0.0 ? resolution : kDefaultResolution;
}
} // namespace guiplatform
