#pragma once
// Where a control's pop-up menu is shown: the toolkit's by default, a sink that answers at once in tests.
// Showing returns at once: the menu's events are handled by the toolkit's loop (the host's, or the editor's
// idle call), and the choice arrives when the user makes it. A modal pop-up would keep the host's call that
// handled the click from returning for as long as the menu stays open.
//
// GUI thread.

#include <wx/gdicmn.h>

#include <functional>
#include <memory>

class wxMenu;
class wxWindow;

class CGuiMenuSink
{
public:
    // A menu PopUp shows: on the screen until the user closes it or this object goes.
    class CShownMenu
    {
    public:
        virtual ~CShownMenu() = default;
    };

    virtual ~CGuiMenuSink() = default;
    // Shows menu at position in window. chosen(id) runs with the chosen item's id when the user picks one
    // (nothing when the menu closes without a choice), never once the returned object is gone. Null when
    // nothing stays on the screen (a sink that answered at once).
    virtual std::unique_ptr<CShownMenu> PopUp(wxWindow& window, std::unique_ptr<wxMenu> menu,
                                              const wxPoint& position,
                                              std::function<void(int id)> chosen) = 0;

    // The sink in use: the toolkit's unless one was installed (null restores the toolkit's).
    static CGuiMenuSink& Get();
    static void Install(CGuiMenuSink* pSink);
};

// A sink that answers at once (tests): ShowPopupMenu answers the chosen item's id, wxID_NONE for none.
class CGuiAnsweringMenuSink : public CGuiMenuSink
{
public:
    virtual int ShowPopupMenu(wxWindow& window, wxMenu& menu, const wxPoint& position) = 0;
    std::unique_ptr<CShownMenu> PopUp(wxWindow& window, std::unique_ptr<wxMenu> menu, const wxPoint& position,
                                      std::function<void(int id)> chosen) final;
};
