#pragma once
// The floating "Global Parameters" window (330 by 180), opened from the main window's "Parameters" tab: the
// panel "ParGeneral" with the instrument's own settings (Pitch, Tempo) and the panel "ParProgSpec" with what
// each program stores (voices, detune, wheel, tuning range, gain, high pass), each under its help link. The
// global parameters' layout table places the controls; the window opens where its position tracker says.
//
// Owned by the plug-in's editor environment; GUI thread.

#include "engine/instance/CGlobalParamMgr.h"
#include "gui/windows/CGuiWindowMgr.h"

class CGlobalParamWindowMgr : public CGuiWindowMgr
{
public:
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 180;
    // Inside a panel, a layout row's control sits this far from the row's position: below the panel's link.
    static constexpr int kControlOffsetX = 10;
    static constexpr int kControlOffsetY = 30;

    explicit CGlobalParamWindowMgr(CGlobalParamMgr* pParams);
    ~CGlobalParamWindowMgr() override;

    // The panel while the window is open, else null.
    CGuiWindow* GetPanel(CGlobalParamMgr::EPanel panel) const;

protected:
    void OnWindowCreated(CGuiWindow* window) override;
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;

private:
    CGuiWindow* AddPanel(CGuiWindow* window, const char* name, const wxPoint& position, const char* title);

    CGlobalParamMgr* m_pParams;
    CGuiWindow* m_pGeneralPanel = nullptr; // children of the window
    CGuiWindow* m_pProgramPanel = nullptr;
};
