// The help-link kinds of layout rows (13, 14, 15): a module's title in the large font, linked to the
// module's help page.
#include "engine/core/params/CParamContainer.h"
#include "gui/controls/CGuiStandardControls.h"
#include "gui/links/CGuiHyperlink.h"

namespace
{
constexpr int kFirstLinkKind = 13;
constexpr int kLinkWidths[] = {60, 90, 100};
constexpr int kLinkHeight = 20;

void MakeHelpLink(const CGuiControlRow& row)
{
    // A bare factory has no name and no page to show.
    if (row.pContainer == nullptr)
        return;
    const wxSize size(kLinkWidths[row.kind - kFirstLinkKind], kLinkHeight);
    CGuiHyperlink::MakeTitle(row.pWindow, row.pContainer->GetHelpLinkKind(), row.pContainer->GetHelpLink(),
                             wxPoint(row.x, row.y), size, row.pContainer->GetName());
}
} // namespace

void RegisterLinkKinds()
{
    for (int kind = kFirstLinkKind; kind < kFirstLinkKind + 3; ++kind)
        CGuiStandardControls::RegisterKind(kind, &MakeHelpLink);
}
