/*
 * Fills the floating information window with one panel of links and labels. The constructor passes
 * the container and its position tracker to the base; once a window exists, OnWindowCreated finds
 * the panel's row in the container's layout and BuildPanel creates the controls there. The
 * container is held by plain pointer and has to outlive its use here.
 */
#include "gui/info/CInfoWindowMgr.h"

#include "engine/instance/CGuiHyperlinkMgr.h"
#include "engine/instance/CGuiWindowContainer.h"
#include "engine/instance/vmWebAddresses.h"
#include "gui/controls/text/CGuiParamLabel.h"
#include "gui/links/CGuiHyperlink.h"
#include "gui/windows/CGuiWindow.h"

#include <cstdio>

namespace
{
constexpr int kMainRendererKey = 0;
constexpr int kPanelRendererKey = 1;
const wxSize kPanelSize(420, 130);
constexpr int kSmallFont = 0;
constexpr int kLargeFont = 1;
const wxColour kGrey(128, 128, 128);
constexpr int kLinkColourIndex = 16;
// Left and top.
constexpr int kAlignment = 5;
} // namespace

CInfoWindowMgr::CInfoWindowMgr(CGuiWindowContainer* pContainer, int version)
    : CGuiWindowMgr("Info", wxSize(kWidth, kHeight), kMainRendererKey), m_pContainer(pContainer),
      m_version(version)
{
    Init(pContainer, true, pContainer->GetTracker(), wxPoint(10, 10));
}

CInfoWindowMgr::~CInfoWindowMgr()
{
    // Closed here because virtual calls made from the base's destructor would no longer reach this
    // class.
    CloseWindow();
}

// Trailing and leading zeros stay: 90 gives "0.90" and 5 gives "0.05".
std::string CInfoWindowMgr::FormatVersion(int version)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%0.2f", version * 0.01);
    return text;
}

std::string CInfoWindowMgr::BuildDateText()
{
    return std::string("(Build  ") + __DATE__ + ")";
}

// A row with a negative x ends the layout. For a row at 0, 0 the 420 by 130 panel starts at 10,
// 10, which leaves a margin of 10 on each side of the 440 by 150 window.
void CInfoWindowMgr::OnWindowCreated(CGuiWindow* window)
{
    // The container's layout says where the panel goes (its single row).
    for (const CLayoutRow* row = m_pContainer->GetLayout(); row->x >= 0; ++row)
        if (row->id == CGuiWindowContainer::kInfoPanelRowId)
            BuildPanel(window, wxPoint(10 + row->x, 10 + row->y));
}

void CInfoWindowMgr::BuildPanel(CGuiWindow* window, const wxPoint& position)
{
    // No pointer is kept to the panel or its controls: wxWidgets deletes child windows with their
    // parent.
    auto* panel = new CGuiWindow(window, "InfoPanel", position, kPanelSize, false, nullptr, nullptr);
    panel->SetBackgroundRenderer(kPanelRendererKey);
    new CGuiHyperlink(panel, CGuiHyperlinkMgr::kHomeLink, "", wxPoint(15, 16), "OrvelKadeLogo");
    new CGuiHyperlink(panel, CGuiHyperlinkMgr::kProductLink, "/overview", wxPoint(140, 10), "VirmolSmall");
    new CGuiParamLabel(panel, FormatVersion(m_version), wxPoint(210, 14), wxSize(40, 20), kLargeFont, kGrey,
                       kAlignment);
    new CGuiParamLabel(panel, BuildDateText(), wxPoint(250, 21), wxSize(120, 15), kSmallFont, kGrey,
                       kAlignment);
    new CGuiHyperlink(panel, CGuiHyperlinkMgr::kHomeLink, "", wxPoint(140, 75), wxSize(260, 15),
                      vmWebAddresses::kHomeText, kSmallFont, kAlignment, kLinkColourIndex);
    new CGuiParamLabel(panel, "VST technology by Steinberg Media Technologies", wxPoint(140, 105),
                       wxSize(260, 15), kSmallFont, kGrey, kAlignment);
}
