#include "plugin/createEffectInstance.h"

#include "engine/instance/CPlugIn.h"

CPlugIn* createEffectInstance(vst::audioMasterCallback hostCallback)
{
    // Nothing may escape into the host's process: a failed construction is answered with null.
    try
    {
        const CPlugInDescriptor descriptor = MakeVirmolDescriptor();
        return new CPlugIn(hostCallback, descriptor);
    }
    catch (...)
    {
        return nullptr;
    }
}
