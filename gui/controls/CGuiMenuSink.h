#pragma once
// Where a control's pop-up menu is shown: the toolkit by default, an answering sink in tests (a pop-up menu
// runs a modal loop of its own that no test may wait in).
//
// GUI thread.

#include <wx/gdicmn.h>

class wxMenu;
class wxWindow;

class CGuiMenuSink
{
public:
    virtual ~CGuiMenuSink() = default;
    // Shows menu at position in window; answers the chosen item's id, wxID_NONE when closed without one.
    virtual int ShowPopupMenu(wxWindow& window, wxMenu& menu, const wxPoint& position) = 0;

    // The sink in use: the toolkit's unless one was installed (null restores the toolkit's).
    static CGuiMenuSink& Get();
    static void Install(CGuiMenuSink* pSink);
};
