// The editor process's entry: started by the plug-in with its link as descriptor 3, it shows the editor in
// the host's window while the plug-in's own process carries no GUI library (plugin/CEditorProcess).

#include "editorprocess/CMirrorEditor.h"
#include "platform/os/ChildLink.h"

#include <cstdio>
#include <string>

int main()
{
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
