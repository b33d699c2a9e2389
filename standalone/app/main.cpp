// The standalone program's entry: the engine, its editor and the audio and MIDI host in one process.

#include "standalone/app/CSoloApp.h"

wxIMPLEMENT_APP(CSoloApp);
