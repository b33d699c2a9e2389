#pragma once
// The option menu of a list parameter: a shaded bar at the current entry's place in the list and its short
// name. A click toggles a two-entry list and pops up the list's menu for three or more; Alt-click starts or
// ends MIDI learn, Control-click resets to the default through the ordinary value path (so the engine hears
// it). The entries are read again when the parameter's value list changes; the toolkit's menu is made from
// them at each pop-up. The pop-up does not wait for the user (CGuiMenuSink): the choice applies when it is
// made, and a menu still open when the control goes is closed with it.
//
// GUI thread (value changes from other threads arrive through CGuiParamControl).

#include "gui/controls/CGuiMenuSink.h"
#include "gui/controls/CGuiParamValueControl.h"
#include "gui/controls/CGuiShadedBar.h"

#include <memory>
#include <string>
#include <vector>

class wxMenu;

class CGuiParamOptionMenu : public CGuiParamValueControl
{
public:
    // Menu item ids: this plus the item's position among the list's ordinary entries.
    static constexpr int kFirstMenuId = 1000;

    // The control fills rectangle (position, size) less one pixel on every side.
    CGuiParamOptionMenu(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                        const wxSize& size);
    ~CGuiParamOptionMenu() override;

    void ShowArrow(bool show);
    void SetNoBar(bool noBar);
    int GetEntryCount() const { return m_entryCount; }
    // The list value of the ticked item, or -1.
    int GetTickedValue() const;

    void Draw(wxDC& dc) override;
    wxRect GetTextArea() const override;
    int GetBarLength() const;

    void OnMouse(wxMouseEvent& event);

protected:
    void OnParameterValueChanged() override;
    // The click of a control without own look (the curve display shares it).
    void OnLeftClick(const wxMouseEvent& event);
    const CGuiShadedBar& GetBar() const { return m_bar; }

private:
    void BuildMenu();
    std::unique_ptr<wxMenu> MakeMenu() const;
    void UpdateSelection();
    void PopUp();
    // The user picked the item with this id in the menu shown last.
    void OnItemChosen(int id);
    void DrawArrow(wxDC& dc, const wxColour& colour) const;
    bool HasArrow() const { return m_showArrow && m_entryCount > 2; }

    struct MenuEntry
    {
        bool separator;
        std::string label;
    };

    CGuiShadedBar m_bar;
    std::unique_ptr<CGuiMenuSink::CShownMenu> m_pShownMenu;
    std::vector<MenuEntry> m_entries;
    // List values of the menu's items by position (separators have none).
    std::vector<int> m_itemValues;
    int m_tickedItem = -1;
    int m_entryCount = 0;
    int m_listVersion = -1;
    bool m_noBar = false;
    bool m_showArrow = true;
};
