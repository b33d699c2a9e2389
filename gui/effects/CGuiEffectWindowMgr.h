#pragma once
// The floating window of one effect of a slot ("Virmol - Effect 1"): the effect's panel bitmap as a link to
// its help page at the top left, the copy/paste bar at the top right, and the effect's controls (those of its
// private LFO among them) from its layout table. Placed from the slot's position tracker, which all the
// slot's effects share, so a new type opens where the last one was. The bar's commands go to the effect (its
// data files and clipboard data); a close by the user reaches the slot, which clears its "Window".
//
// GUI thread.

#include "gui/controls/buttons/CGuiCopyPasteBar.h"
#include "gui/windows/CGuiWindowMgr.h"

class CEffect;

class CGuiEffectWindowMgr : public CGuiWindowMgr
{
public:
    // Where the panel bitmap sits in the window.
    static constexpr int kLinkX = 2;
    static constexpr int kLinkY = 2;

    CGuiEffectWindowMgr(CEffect* pEffect, const wxString& title);
    ~CGuiEffectWindowMgr() override;

    // The copy/paste bar's commands (values 1000..1003) go to the effect; the window's own events to the
    // manager.
    int OnEvent(int event, int value, void* sender) override;

    CEffect* GetEffect() const { return m_pEffect; }

protected:
    void OnWindowCreated(CGuiWindow* window) override;
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;

private:
    void AddPanelLink(CGuiWindow* window);

    CEffect* m_pEffect;
    // Its buttons report to this manager, which hands their values to the effect.
    CGuiCopyPasteBar m_copyPasteBar;
};
