#pragma once
// The floating "Preset Bank" window (170 by 610): one row per program of the bank, its number button and its
// name, and the bank's read and write buttons. Placed from the programs container's position tracker; its
// contents are built anew at every open. Owned by the plug-in's editor environment; GUI thread.

#include "gui/windows/CGuiWindowMgr.h"

class CGuiWindowContainer;
class CPlugIn;
class CProgramWindow;

class CProgramWindowMgr : public CGuiWindowMgr
{
public:
    static constexpr int kWidth = 170;
    static constexpr int kHeight = 610;

    CProgramWindowMgr(CPlugIn* pPlugIn, const wxString& title);
    ~CProgramWindowMgr() override;

    // The bank list while the window is open, else null.
    CProgramWindow* GetProgramWindow() const { return m_pProgramWindow; }

protected:
    void OnWindowCreated(CGuiWindow* window) override;
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;

private:
    CPlugIn* m_pPlugIn;
    CGuiWindowContainer* m_pContainer;
    CProgramWindow* m_pProgramWindow = nullptr;
};
