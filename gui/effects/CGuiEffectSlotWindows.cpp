/*
 * Reconciles a slot's effect windows with its settings by working out the one wanted effect and
 * then closing and opening windows to match. No earlier state is remembered, so repeated calls to
 * Update are enough to follow any change.
 */
#include "gui/effects/CGuiEffectSlotWindows.h"

#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/CEffectMgr.h"
#include "gui/effects/CGuiEffectWindowMgr.h"
#include "gui/env/CGuiServices.h"
#include "gui/windows/CGuiWindow.h"

namespace
{
// "Window" is a two-row list: 0 "Open" (the window is closed), 1 "Close" (it is open).
constexpr float kWindowShownThreshold = 0.5f;
} // namespace

CGuiEffectSlotWindows::CGuiEffectSlotWindows(CGuiServices* pGuiEnv, CEffectMgr* pSlot)
    : CGuiIdleEventListener(pGuiEnv), m_pSlot(pSlot)
{
    const wxString title = wxString::FromUTF8(pSlot->GetTitle());
    // Managers are made once, for the effects the slot has now; an effect without one is never
    // given a window by Update.
    for (CEffect* effect : pSlot->GetEffects())
        m_windowMgrs.push_back(std::make_unique<CGuiEffectWindowMgr>(effect, title));
}

CGuiEffectSlotWindows::~CGuiEffectSlotWindows()
{
    CloseAll();
}

CEffect* CGuiEffectSlotWindows::GetWantedEffect() const
{
    if (m_pIdleGuiEnv->GetMainWindow() == nullptr || !m_pSlot->IsOn())
        return nullptr;
    // A value of 0 yields no effect and 1 passes.
    if (m_pSlot->GetWindowParameter()->GetValue() <= kWindowShownThreshold)
        return nullptr;
    return m_pSlot->GetCurrentEffect();
}

void CGuiEffectSlotWindows::Update()
{
    const CEffect* wanted = GetWantedEffect();
    // Closed first, so the tracker holds the last window's place when the new one opens.
    for (const auto& mgr : m_windowMgrs)
        if (mgr->GetEffect() != wanted)
            mgr->CloseWindow();
    // With nothing wanted, all windows were closed above and the null lookup opens none. A wanted
    // window gets this call at every tick, including while it is open.
    if (CGuiEffectWindowMgr* mgr = FindWindowMgr(wanted))
        mgr->OpenWindow(m_pIdleGuiEnv->GetMainWindow(), wxPoint(0, 0));
}

void CGuiEffectSlotWindows::CloseAll()
{
    // The next Update reopens the wanted window unless the main window is gone by then.
    for (const auto& mgr : m_windowMgrs)
        mgr->CloseWindow();
}

CGuiEffectWindowMgr* CGuiEffectSlotWindows::FindWindowMgr(const CEffect* pEffect) const
{
    for (const auto& mgr : m_windowMgrs)
        if (pEffect != nullptr && mgr->GetEffect() == pEffect)
            return mgr.get();
    return nullptr;
}
