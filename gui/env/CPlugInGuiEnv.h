#pragma once
// The plug-in's editor: the environment with the plug-in's main window. Until the main window of the
// editor's later stages exists, a bare 870 x 650 window with the main window's striped background stands in.

#include "gui/env/CGuiEnv.h"

#include <memory>

class CGuiWindowMgr;
class CPlugIn;

class CPlugInGuiEnv : public CGuiEnv
{
public:
    static constexpr int kMainWindowWidth = 870;
    static constexpr int kMainWindowHeight = 650;

    CPlugInGuiEnv(CPlugIn* pPlugIn, bool isWxHost);
    ~CPlugInGuiEnv() override;

    CGuiWindow* CreateMainWindow() override;
    void DestroyMainWindow(CGuiWindow* pWindow) override;

    CPlugIn* GetPlugIn() const { return m_pPlugIn; }

private:
    void OpenTestFloatingWindow(CGuiWindow* mainWindow);

    CPlugIn* m_pPlugIn;
    // Only while editorlib::kTestFloatingWindowVariable is set: see OpenTestFloatingWindow.
    std::unique_ptr<CGuiWindowMgr> m_pTestFloatingWindow;
};
