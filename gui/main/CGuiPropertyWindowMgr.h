#pragma once
// The floating "Virmol Gui Properties" window (300 by 470): one button per editable palette entry that opens
// the colour dialog for it. No control of the editor opens the window; the manager still keeps its place
// (the properties container's tracker) and takes part in the editor's close and reopen like every secondary
// window, so that a window opened some day comes back where it was. Owned by the plug-in's editor
// environment; GUI thread.

#include "gui/windows/CGuiWindowMgr.h"

class CGuiEnv;
class CGuiWindowContainer;

class CGuiPropertyWindowMgr : public CGuiWindowMgr
{
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 470;
    static constexpr int kFirstButtonId = 100;
    static constexpr int kButtonCount = 15;

    CGuiPropertyWindowMgr(CGuiEnv* pGuiEnv, CGuiWindowContainer* pContainer);
    ~CGuiPropertyWindowMgr() override;

    // The palette entry a colour button edits, -1 for any other id.
    static int PaletteIndexOfButton(int id);

    // Event 10 from a colour button: the colour dialog over the editor's main window; the rest as every
    // window manager.
    int OnEvent(int event, int value, void* sender) override;

protected:
    void OnWindowCreated(CGuiWindow* window) override;

private:
    void BuildColourButtons(CGuiWindow* window, const wxPoint& row);

    CGuiEnv* m_pGuiEnv;
    CGuiWindowContainer* m_pContainer;
};
