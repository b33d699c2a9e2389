/*
 * Builds the window from the effect's own window info, with size and renderer going to the base
 * class and position and floating state to Init. OnWindowCreated then fills the window, and
 * OnEvent splits what comes back between the effect and the base manager. The effect is borrowed:
 * the destructor closes the window but does not delete it.
 */
#include "gui/effects/CGuiEffectWindowMgr.h"

#include "engine/effects/CEffect.h"
#include "gui/links/CGuiHyperlink.h"
#include "gui/windows/CGuiWindow.h"

CGuiEffectWindowMgr::CGuiEffectWindowMgr(CEffect* pEffect, const wxString& title)
    : CGuiWindowMgr(title, wxSize(pEffect->GetWindowInfo().width, pEffect->GetWindowInfo().height),
                    pEffect->GetWindowInfo().rendererKey),
      m_pEffect(pEffect), m_copyPasteBar(CGuiCopyPasteBar::kAllButtons, this)
{
    const CEffectWindowInfo& info = pEffect->GetWindowInfo();
    Init(pEffect, info.floating, pEffect->GetPositionTracker(), wxPoint(info.defaultX, info.defaultY));
}

// Closing in this body matters: virtual calls still reach this class's overrides here, which they
// no longer would from the base destructor.
CGuiEffectWindowMgr::~CGuiEffectWindowMgr()
{
    // The editor's close, not the user's: the slot's "Window" stays as it is.
    CloseWindow();
}

int CGuiEffectWindowMgr::OnEvent(int event, int value, void* sender)
{
    // Going-away events are excluded whatever their value, so one whose value falls in the command
    // range still reaches the base manager.
    if (event != CGuiWindow::kGoingAwayEvent && value >= CEffect::kCommandRead &&
        value <= CEffect::kCommandPaste)
        return m_pEffect->OnEvent(event, value, sender);
    return CGuiWindowMgr::OnEvent(event, value, sender);
}

void CGuiEffectWindowMgr::OnWindowCreated(CGuiWindow* window)
{
    AddPanelLink(window);
    if (m_pEffect->HasCopyPasteBar())
        m_copyPasteBar.CreateTopRight(window);
    m_pEffect->CreateControls(window, 0, 0);
}

void CGuiEffectWindowMgr::AddPanelLink(CGuiWindow* window)
{
    if (m_pEffect->GetPanelBitmapName().empty())
        return;
    new CGuiHyperlink(window, m_pEffect->GetLinkKind(), m_pEffect->GetHelpPath(), wxPoint(kLinkX, kLinkY),
                      m_pEffect->GetPanelBitmapName());
}

void CGuiEffectWindowMgr::OnWindowClose(CGuiWindow* /*window*/, bool closedByUser)
{
    m_pEffect->OnWindowClose(closedByUser);
}
