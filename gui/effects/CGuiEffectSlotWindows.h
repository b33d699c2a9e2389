#pragma once
// The window rules of one effect slot in the editor: the current effect's window is open exactly while the
// editor has its main window, the slot is on and its "Window" setting says so; every other effect of the
// slot keeps its window closed. The rules are checked at every tick of the editor's 100 ms timer, so a
// "Type" or "Window" change made on any thread (host automation, a program change, the slot's menus) shows
// at the next tick and nothing of the GUI runs on the thread that made it. While the editor is closed nothing
// opens; at its next open the right window comes back.
//
// Owned by the plug-in's editor environment, one per slot, for the environment's whole life; GUI thread.

#include "gui/env/CGuiIdleEventListener.h"

#include <memory>
#include <vector>

class CEffect;
class CEffectMgr;
class CGuiEffectWindowMgr;
class CGuiServices;
class CGuiWindow;

class CGuiEffectSlotWindows : public CGuiIdleEventListener
{
public:
    CGuiEffectSlotWindows(CGuiServices* pGuiEnv, CEffectMgr* pSlot);
    ~CGuiEffectSlotWindows() override;

    // Opens the window the rules want and closes the others.
    void Update();
    // The editor's close: every window of the slot goes without touching "Window", so it comes back.
    void CloseAll();
    void OnIdle() override { Update(); }

    // The effect whose window the rules want open now; null: none.
    CEffect* GetWantedEffect() const;
    CGuiEffectWindowMgr* FindWindowMgr(const CEffect* pEffect) const;
    CEffectMgr* GetSlot() const { return m_pSlot; }

private:
    CEffectMgr* m_pSlot;
    std::vector<std::unique_ptr<CGuiEffectWindowMgr>> m_windowMgrs;
};
