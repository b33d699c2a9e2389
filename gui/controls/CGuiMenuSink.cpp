#include "gui/controls/CGuiMenuSink.h"

#include <wx/window.h>

namespace
{
class CGuiToolkitMenuSink : public CGuiMenuSink
{
public:
    int ShowPopupMenu(wxWindow& window, wxMenu& menu, const wxPoint& position) override
    {
        return window.GetPopupMenuSelectionFromUser(menu, position);
    }
};

CGuiMenuSink* g_pInstalledSink = nullptr;
} // namespace

CGuiMenuSink& CGuiMenuSink::Get()
{
    static CGuiToolkitMenuSink toolkitSink;
    return g_pInstalledSink != nullptr ? *g_pInstalledSink : toolkitSink;
}

void CGuiMenuSink::Install(CGuiMenuSink* pSink)
{
    g_pInstalledSink = pSink;
}
