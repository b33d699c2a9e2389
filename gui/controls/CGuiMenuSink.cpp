/*
 * Sends popup menus through one replaceable sink, with a toolkit-backed one as the default. The
 * toolkit sink returns an object that holds the shown menu and its callback, whereas the answering
 * sink settles the choice inside PopUp and returns null.
 */
#include "gui/controls/CGuiMenuSink.h"

#include "gui/platform/PopupMenu.h"

#include <wx/menu.h>
#include <wx/window.h>

namespace
{
class CToolkitShownMenu : public CGuiMenuSink::CShownMenu
{
public:
    CToolkitShownMenu(wxWindow& window, const wxMenu& menu, const wxPoint& position,
                      std::function<void(int id)> chosen)
        : m_menu(window, menu, position, std::move(chosen))
    {
    }

private:
    guiplatform::CPopupMenu m_menu;
};

class CGuiToolkitMenuSink : public CGuiMenuSink
{
public:
    std::unique_ptr<CShownMenu> PopUp(wxWindow& window, std::unique_ptr<wxMenu> menu, const wxPoint& position,
                                      std::function<void(int id)> chosen) override
    {
        // The wxMenu is destroyed when PopUp returns, so CPopupMenu must not refer to it after
        // construction.
        return std::make_unique<CToolkitShownMenu>(window, *menu, position, std::move(chosen));
    }
};

CGuiMenuSink* g_pInstalledSink = nullptr;
} // namespace

std::unique_ptr<CGuiMenuSink::CShownMenu> CGuiAnsweringMenuSink::PopUp(wxWindow& window,
                                                                       std::unique_ptr<wxMenu> menu,
                                                                       const wxPoint& position,
                                                                       std::function<void(int id)> chosen)
{
    const int id = ShowPopupMenu(window, *menu, position);
    // The callback runs before PopUp returns, so it must not count on the caller already having
    // the result.
    if (id != wxID_NONE && chosen)
        chosen(id);
    return nullptr;
}

CGuiMenuSink& CGuiMenuSink::Get()
{
    static CGuiToolkitMenuSink toolkitSink;
    return g_pInstalledSink != nullptr ? *g_pInstalledSink : toolkitSink;
}

void CGuiMenuSink::Install(CGuiMenuSink* pSink)
{
    // The sink is not owned and must outlive its installation; null brings the toolkit sink back.
    g_pInstalledSink = pSink;
}
