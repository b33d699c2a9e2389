#pragma once
// Style rules the editor lays over the toolkit's theme for native controls. Only this layer includes GTK
// headers. GUI thread.

class wxWindow;

namespace guiplatform
{
// Style changes take effect at once instead of being animated. The theme animates a text field's style
// changes, its font among them: when the editor gives a field its own font, the theme's default font size
// slides to the editor's over a few frames, and every in-between size is a font that the text libraries load
// and keep in their caches, so each editor open would leave a few hundred kilobytes of unique fonts behind.
// The editor's fields change their colours at a focus change at once by design, too.
void DisableStyleTransitions(wxWindow& window);
} // namespace guiplatform
