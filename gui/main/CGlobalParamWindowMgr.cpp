/*
 * Fills the window with two titled panels when it is created and lends them to the parameter
 * manager, which then makes the controls. On close the parameter manager lets go of its GUI first
 * and the panel pointers are cleared after it, so GetPanel answers null until the next creation.
 */
#include "gui/main/CGlobalParamWindowMgr.h"

#include "engine/instance/CGuiHyperlinkMgr.h"
#include "gui/links/CGuiHyperlink.h"
#include "gui/windows/CGuiWindow.h"

namespace
{
constexpr int kMainRendererKey = 0;
constexpr int kPanelRendererKey = 1;
const wxSize kPanelSize(150, 160);
// The panel's title link, to the help page of the window.
const wxPoint kLinkPosition(10, 4);
// Ends at 4 + 20 = 24 inside the panel, above the control offset of 30, so the title stays clear
// of the first row.
const wxSize kLinkSize(130, 20);
const char* const kHelpPath = "/global-parameters";
} // namespace

CGlobalParamWindowMgr::CGlobalParamWindowMgr(CGlobalParamMgr* pParams)
    : CGuiWindowMgr("Global Parameters", wxSize(kWidth, kHeight), kMainRendererKey), m_pParams(pParams)
{
    Init(pParams, true, pParams->GetPositionTracker(), wxPoint(kControlOffsetX, kControlOffsetY));
}

// The parameter manager must outlive this object, because closing an open window here still calls
// DestroyGui on it.
CGlobalParamWindowMgr::~CGlobalParamWindowMgr()
{
    // The base closes a window still open without calling back into this (by then destroyed) part.
    CloseWindow();
}

CGuiWindow* CGlobalParamWindowMgr::GetPanel(CGlobalParamMgr::EPanel panel) const
{
    switch (panel)
    {
    case CGlobalParamMgr::EPanel::General:
        return m_pGeneralPanel;
    case CGlobalParamMgr::EPanel::ProgramSpecific:
        return m_pProgramPanel;
    default:
        return nullptr;
    }
}

CGuiWindow* CGlobalParamWindowMgr::AddPanel(CGuiWindow* window, const char* name, const wxPoint& position,
                                            const char* title)
{
    auto* panel = new CGuiWindow(window, name, position, kPanelSize, false, nullptr, nullptr);
    panel->SetBackgroundRenderer(kPanelRendererKey);
    CGuiHyperlink::MakeTitle(panel, CGuiHyperlinkMgr::kProductLink, kHelpPath, kLinkPosition, kLinkSize,
                             title);
    return panel;
}

void CGlobalParamWindowMgr::OnWindowCreated(CGuiWindow* window)
{
    // Two panels 150 wide at 10 and 170 leave margins and a gap of 10 in the 330 wide window.
    m_pGeneralPanel = AddPanel(window, "ParGeneral", wxPoint(10, 10), "General Settings");
    m_pProgramPanel = AddPanel(window, "ParProgSpec", wxPoint(170, 10), "Preset Specific");
    // The panels go over first, since CreateControls is given only the window and the offsets.
    m_pParams->SetPanels(m_pGeneralPanel, m_pProgramPanel);
    m_pParams->CreateControls(window, kControlOffsetX, kControlOffsetY);
}

void CGlobalParamWindowMgr::OnWindowClose(CGuiWindow* /*window*/, bool /*closedByUser*/)
{
    m_pParams->DestroyGui();
    m_pGeneralPanel = nullptr;
    m_pProgramPanel = nullptr;
}
