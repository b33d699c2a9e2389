// The value controls' layout kinds: option menus, gauges and curve displays.
#include "gui/controls/CGuiStandardControls.h"

void CGuiStandardControls::CreateGauge(CGuiWindow* /*pWindow*/, CParameter* /*pParameter*/, int /*x*/,
                                       int /*y*/, int /*kind*/, int /*width*/, int /*height*/)
{
}

void RegisterValueControlKinds() {}
