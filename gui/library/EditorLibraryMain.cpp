// The editor library's entry: the plug-in loads it at its first editor open and asks it for an editor.

#include "engine/instance/CPlugIn.h"
#include "gui/env/GuiToolkit.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "plugin/EditorLibraryAbi.h"

#include <cstdio>
#include <string>

namespace
{
void CopyReason(const std::string& text, char* reason, int reasonSize)
{
    if (reason != nullptr && reasonSize > 0)
        std::snprintf(reason, static_cast<size_t>(reasonSize), "%s", text.c_str());
}
} // namespace

extern "C" __attribute__((visibility("default"))) AEffEditor*
virmolEditor_Create(CPlugIn* plugIn, int isWxHost, int ownConsole, char* reason, int reasonSize)
{
    // Nothing may escape into the host's process.
    try
    {
        std::string why;
        if (plugIn == nullptr || !guitoolkit::Start(ownConsole != 0, why))
        {
            CopyReason(plugIn == nullptr ? "no instance" : why, reason, reasonSize);
            return nullptr;
        }
        return new CPlugInGuiEnv(plugIn, isWxHost != 0);
    }
    catch (...)
    {
        CopyReason("the editor could not be built", reason, reasonSize);
        return nullptr;
    }
}

// The factory's type, checked against the agreement with the plug-in.
static_assert(sizeof(editorlib::CreateFunction(&virmolEditor_Create)) > 0);
