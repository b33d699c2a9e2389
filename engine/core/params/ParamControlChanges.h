#pragma once

// Counts up once for every change a parameter stored for its controls because it was made off their thread
// (host automation, MIDI on the audio thread; see CParamControl), after the parameter's own counters. While
// it stands still no parameter has news for its controls, so the editor's tick need not look at each of the
// several hundred. Any thread.
unsigned GetOffThreadControlChangeCount();
