#pragma once
// The resolution the toolkit lays text out at, in dots per inch: 96 unless the desktop scales its fonts (a
// font DPI setting, a text scaling factor). Only this layer includes GTK and GDK headers.
//
// GUI thread, after the toolkit's GUI has started.

namespace guiplatform
{
double FontResolution();
} // namespace guiplatform
