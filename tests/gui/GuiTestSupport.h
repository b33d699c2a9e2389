#pragma once
// Shared by the editor resource tests.

// Whether the test process started the toolkit's GUI on a display. Tests that draw assert it: in CI a
// missing display is a failure, not a skip.
bool GuiTestHasDisplay();
