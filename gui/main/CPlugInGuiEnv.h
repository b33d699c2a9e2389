#pragma once
// The plug-in's editor: the environment with the plug-in's main window (CPlugInWindow) and the managers of
// the secondary windows, which outlive each open of the editor.

#include "gui/main/CGuiEnv.h"

#include <memory>
#include <utility>
#include <vector>

class CGlobalParamWindowMgr;
class CGuiEffectSlotWindows;
class CGuiKeyboardWindowMgr;
class CGuiPropertyWindowMgr;
class CGuiWindowMgr;
class CInfoWindowMgr;
class CModulationWindowMgr;
class CPlugIn;
class CProgramWindowMgr;

class CPlugInGuiEnv : public CGuiEnv
{
public:
    CPlugInGuiEnv(CPlugIn* pPlugIn, bool isWxHost);
    ~CPlugInGuiEnv() override;

    CGuiWindow* CreateMainWindow() override;
    void DestroyMainWindow(CGuiWindow* pWindow) override;
    void ParkMainWindow(CGuiWindow* pWindow) override;
    void UnparkMainWindow(CGuiWindow* pWindow) override;

    // The computer keyboard plays through the keyboard window while it is open.
    void OnComputerKeyDown(wxKeyEvent& event) override;
    void OnComputerKeyUp(wxKeyEvent& event) override;

    CPlugIn* GetPlugIn() const { return m_pPlugIn; }

    // A secondary window: the main window's tab command that toggles it (0: none) and its manager. The
    // main window closes them at its end and reopens them, in this order, at its first tick.
    struct SecondaryWindow
    {
        int command;
        CGuiWindowMgr* pMgr;
    };
    const std::vector<SecondaryWindow>& GetSecondaryWindows() const { return m_secondaryWindows; }
    void AddSecondaryWindow(int command, CGuiWindowMgr* pMgr)
    {
        m_secondaryWindows.push_back({command, pMgr});
    }
    // The secondary windows' managers: they outlive each editor open, keeping whether the user closed
    // their window.
    CInfoWindowMgr* GetInfoWindowMgr() const { return m_pInfoWindowMgr.get(); }
    CGuiKeyboardWindowMgr* GetKeyboardWindowMgr() const { return m_pKeyboardWindowMgr.get(); }
    CGuiPropertyWindowMgr* GetPropertyWindowMgr() const { return m_pPropertyWindowMgr.get(); }
    CProgramWindowMgr* GetProgramWindowMgr() const { return m_pProgramWindowMgr.get(); }
    CGlobalParamWindowMgr* GetGlobalParamWindowMgr() const { return m_pGlobalParamWindowMgr.get(); }
    // The modulation editors' windows, by their tab command (kEnvelopesCommand, ...); null for another.
    CModulationWindowMgr* GetModulationWindowMgr(int command) const;
    // The window rules of effect slot index (0..2); null for another index.
    CGuiEffectSlotWindows* GetEffectSlotWindows(int index) const;

private:
    // What closes with the editor while the main window stays: the floating windows.
    void CloseFloatingWindows();
    void AddModulationWindows();
    void OpenTestFloatingWindow(CGuiWindow* mainWindow);

    CPlugIn* m_pPlugIn;
    std::unique_ptr<CInfoWindowMgr> m_pInfoWindowMgr;
    std::unique_ptr<CGuiKeyboardWindowMgr> m_pKeyboardWindowMgr;
    std::unique_ptr<CGuiPropertyWindowMgr> m_pPropertyWindowMgr;
    std::unique_ptr<CProgramWindowMgr> m_pProgramWindowMgr;
    std::unique_ptr<CGlobalParamWindowMgr> m_pGlobalParamWindowMgr;
    std::vector<SecondaryWindow> m_secondaryWindows;
    std::vector<std::unique_ptr<CGuiEffectSlotWindows>> m_effectSlotWindows;
    std::vector<std::pair<int, std::unique_ptr<CModulationWindowMgr>>> m_modulationWindowMgrs;
    // Only while editorlib::kTestFloatingWindowVariable is set: see OpenTestFloatingWindow.
    std::unique_ptr<CGuiWindowMgr> m_pTestFloatingWindow;
};
