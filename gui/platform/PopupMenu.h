#pragma once
// A control's pop-up menu shown without a loop of its own. The toolkit's pop-up runs a modal loop until the
// menu closes: inside a host's editor idle call that keeps the call from returning, and a host whose GUI loop
// is no GLib loop stops drawing and answering for as long as the menu stays open. This one only shows the
// menu: its events are handled by whatever runs the toolkit's loop (the host, or the editor's idle call),
// and the choice is delivered when the user makes it.
//
// GUI thread only.

#include <functional>
#include <memory>

class wxMenu;
class wxPoint;
class wxWindow;

namespace guiplatform
{
class CPopupMenu
{
public:
    // Shows the items of menu (labels, separators, check marks; ids as the menu gives them) with its top-left
    // corner at position in window's client area. chosen(id) runs when the user picks an item.
    CPopupMenu(wxWindow& window, const wxMenu& menu, const wxPoint& position,
               std::function<void(int id)> chosen);
    // Takes the menu off the screen if it is still shown: chosen never runs afterwards.
    ~CPopupMenu();
    CPopupMenu(const CPopupMenu&) = delete;
    CPopupMenu& operator=(const CPopupMenu&) = delete;

    // On the screen: shown and not yet closed by a pick, a click elsewhere or Escape.
    bool IsShown() const;

private:
    struct Native;
    std::unique_ptr<Native> m_pNative;
};
} // namespace guiplatform
