// The VST 2.4 entry points of the shared object. Hosts look up "VSTPluginMain"; older ones look up "main",
// which is the same function under a second name.

#include "engine/instance/CPlugIn.h"
#include "plugin/CEditorProxy.h"
#include "plugin/createEffectInstance.h"

#include <new>

extern "C" __attribute__((visibility("default"))) vst::AEffect* VSTPluginMain(vst::audioMasterCallback host)
{
    if (host == nullptr)
        return nullptr;
    // A host that answers 0 does not speak VST 2; any other answer (hosts say 2, 2300 or 2400) is accepted.
    if (host(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    CPlugIn* instance = createEffectInstance(host);
    if (instance == nullptr)
        return nullptr;
    // Announced always, also without a display: a headless scanner's answer is remembered by the host. The
    // proxy loads the editor only when the host opens it.
    instance->SetEditor(new (std::nothrow) CEditorProxy(*instance));
    return instance->getAeffect();
}

// "main" cannot be declared under its own name in C++; the assembler name gives the alias its symbol.
extern "C" __attribute__((visibility("default"), alias("VSTPluginMain"))) vst::AEffect*
VSTPluginMainAlias(vst::audioMasterCallback host) __asm__("main");
