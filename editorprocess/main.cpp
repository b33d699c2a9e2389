// The editor process's entry: started by the plug-in with its link as descriptor 3, it shows the editor in
// the host's window while the plug-in's own process carries no GUI library (plugin/CEditorProcess).

#include "editorprocess/CMirrorEditor.h"
#include "platform/os/ChildLink.h"
#include "plugin/EditorLibraryAbi.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Takes out what the plug-in added to GLIBC_TUNABLES for this process (the allocator has read it already),
// so that the programs the editor starts (a browser for the help) get the host's environment.
void RestoreTunables()
{
    const char* value = std::getenv("GLIBC_TUNABLES");
    if (value == nullptr)
        return;
    const std::string tunables(value);
    const std::string added(editorlib::kProcessMallocTunable);
    if (tunables == added)
        unsetenv("GLIBC_TUNABLES");
    else if (tunables.size() > added.size() &&
             tunables.compare(tunables.size() - added.size() - 1, std::string::npos, ":" + added) == 0)
        setenv("GLIBC_TUNABLES", tunables.substr(0, tunables.size() - added.size() - 1).c_str(), 1);
}
} // namespace

int main()
{
    RestoreTunables();
    // A process left behind by a plug-in that has gone would show an editor nobody can use.
    if (!childlink::EndWithParent())
    {
        std::fprintf(stderr, "Virmol.editor-process: the plug-in's process has ended already\n");
        return 1;
    }
    std::string reason;
    if (!childlink::TakeLinkDescriptor(reason))
    {
        std::fprintf(stderr, "Virmol.editor-process: no link to a plug-in: %s\n", reason.c_str());
        return 1;
    }
    return CMirrorEditor::Run(childlink::kLinkFd);
}
