#include "gui/env/CPlugInGuiEnv.h"

#include "engine/core/instance/CPlugIn.h"
#include "gui/resources/CGuiBitmapMgr.h"
#include "gui/resources/GuiResourceTables.h"
#include "gui/windows/CGuiWindow.h"

CPlugInGuiEnv::CPlugInGuiEnv(CPlugIn* pPlugIn, bool isWxHost)
    : CGuiEnv(pPlugIn, 0, 0, isWxHost), m_pPlugIn(pPlugIn)
{
    // A name the framework's table registered already keeps its first bitmap.
    const BinaryResourceTable resources = GetPlugInResourceTable();
    GetBitmapMgr()->RegisterBinaryResources(resources.pEntries, resources.count);
}

CPlugInGuiEnv::~CPlugInGuiEnv()
{
    // Closed here, while the main window's owner still exists; the base's close would be too late.
    if (isOpen())
        close();
}

CGuiWindow* CPlugInGuiEnv::CreateMainWindow()
{
    auto* window = new CGuiWindow(this, wxString::FromUTF8(GetTitle()), wxPoint(0, 0),
                                  wxSize(kMainWindowWidth, kMainWindowHeight));
    window->SetBackgroundRenderer(0);
    return window;
}

void CPlugInGuiEnv::DestroyMainWindow(CGuiWindow* pWindow)
{
    pWindow->Destroy();
}
