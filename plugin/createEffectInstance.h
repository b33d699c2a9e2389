#pragma once
// The factory of one synthesizer instance, shared by the plug-in entry and the standalone program.

#include "platform/vst/VstAbi.h"

class CPlugIn;

// Fills the product's descriptor and builds a new instance around the host callback; null when it cannot
// be built.
CPlugIn* createEffectInstance(vst::audioMasterCallback hostCallback);
