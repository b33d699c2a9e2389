#include "gui/controls/CGuiParamOptionMenu.h"

#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "gui/controls/CGuiMenuSink.h"
#include "gui/controls/GuiControlDrawing.h"
#include "gui/env/CGuiServices.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/menu.h>

#include <utility>

namespace
{
// The arrow's room at the right of the text.
constexpr int kArrowTextRoom = 3;
} // namespace

CGuiParamOptionMenu::CGuiParamOptionMenu(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                                         const wxSize& size)
    : CGuiParamValueControl(pWindow, pParameter, position + wxPoint(1, 1), size - wxSize(2, 2)),
      m_bar(size.x - 2, size.y - 2)
{
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN})
        wxControl::Bind(type, &CGuiParamOptionMenu::OnMouse, this);
    BuildMenu();
}

CGuiParamOptionMenu::~CGuiParamOptionMenu() = default;

void CGuiParamOptionMenu::ShowArrow(bool show)
{
    m_showArrow = show;
    Redraw();
}

void CGuiParamOptionMenu::SetNoBar(bool noBar)
{
    m_noBar = noBar;
    Redraw();
}

// ---- Menu ----------------------------------------------------------------------------------------------

void CGuiParamOptionMenu::BuildMenu()
{
    // Only the entries: the toolkit's menu costs a widget per item, and a main window holds dozens of
    // menus that are mostly never opened, so it is made at the pop-up.
    m_entries.clear();
    m_itemValues.clear();
    m_entryCount = 0;
    CParameter* parameter = GetParameter();
    // The version first: a list swapped in meanwhile (a host's program change moving a modulation unit to
    // another module, on the host's thread) counts as new at the next look. A list the parameter held never
    // changes and stays while the parameter lives, so its entries are read without a lock.
    m_listVersion = parameter != nullptr ? parameter->GetListVersion() : -1;
    const CParamOptionList* list = parameter != nullptr ? parameter->GetValueList() : nullptr;
    if (list != nullptr)
    {
        // Separators and ordinary entries in list order; map-to rows only translate old programs.
        const CValueListEntry* entry = nullptr;
        for (int n = 0; (entry = list->GetEntry(n, CValueListEntry::kMapTo)) != nullptr; ++n)
        {
            if (entry->m_kind == CValueListEntry::kSeparator)
            {
                m_entries.push_back({true, std::string()});
                continue;
            }
            m_entries.push_back({false, entry->m_longName.empty() ? entry->m_name : entry->m_longName});
            m_itemValues.push_back(entry->m_valueId);
            ++m_entryCount;
        }
    }
    UpdateSelection();
}

std::unique_ptr<wxMenu> CGuiParamOptionMenu::MakeMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    int item = 0;
    for (const MenuEntry& entry : m_entries)
    {
        if (entry.separator)
            menu->AppendSeparator();
        else
            menu->AppendCheckItem(kFirstMenuId + item++, wxString::From8BitData(entry.label.c_str()));
    }
    if (m_tickedItem >= 0)
        menu->Check(kFirstMenuId + m_tickedItem, true);
    return menu;
}

void CGuiParamOptionMenu::UpdateSelection()
{
    m_tickedItem = -1;
    CParameter* parameter = GetParameter();
    if (parameter != nullptr)
    {
        const int value = static_cast<int>(GetShownValue());
        for (int item = 0; item < m_entryCount; ++item)
            if (m_itemValues[static_cast<std::size_t>(item)] == value)
            {
                m_tickedItem = item;
                break;
            }
    }
    Redraw();
}

int CGuiParamOptionMenu::GetTickedValue() const
{
    return m_tickedItem >= 0 ? m_itemValues[static_cast<std::size_t>(m_tickedItem)] : -1;
}

void CGuiParamOptionMenu::OnParameterValueChanged()
{
    CParameter* parameter = GetParameter();
    if (parameter != nullptr && parameter->GetListVersion() != m_listVersion)
        BuildMenu();
    else
        UpdateSelection();
}

void CGuiParamOptionMenu::PopUp()
{
    // A menu still shown (its close not yet handled) goes first; no choice of it arrives afterwards.
    m_pShownMenu.reset();
    m_pShownMenu = CGuiMenuSink::Get().PopUp(*this, MakeMenu(), wxPoint(0, GetClientSize().y),
                                             [this](int id) { OnItemChosen(id); });
}

void CGuiParamOptionMenu::OnItemChosen(int id)
{
    // The items as the menu was made: a list swapped meanwhile may hold fewer.
    const int item = id - kFirstMenuId;
    if (item < 0 || item >= m_entryCount)
        return;
    SetParameterValue(static_cast<float>(m_itemValues[static_cast<std::size_t>(item)]));
    UpdateSelection();
}

// ---- Mouse ---------------------------------------------------------------------------------------------

void CGuiParamOptionMenu::OnMouse(wxMouseEvent& event)
{
    OnMouseEvent(event);
    if (event.LeftDown())
        OnLeftClick(event);
}

void CGuiParamOptionMenu::OnLeftClick(const wxMouseEvent& event)
{
    CParameter* parameter = GetParameter();
    if (parameter == nullptr)
        return;
    if (event.AltDown())
    {
        ToggleParameterMidiLearn();
        Redraw();
        return;
    }
    if (event.ControlDown())
        ResetParameterToDefault();
    else if (m_entryCount == 2)
        SelectNextParameterEntry();
    else if (m_entryCount >= 3)
    {
        PopUp();
        return;
    }
    else
        return;
    UpdateSelection();
}

// ---- Painting ------------------------------------------------------------------------------------------

int CGuiParamOptionMenu::GetBarLength() const
{
    CParameter* parameter = GetParameter();
    if (parameter == nullptr || m_entryCount <= 1)
        return 0;
    const int index = std::max(parameter->GetListIndexOf(GetShownValue()), 0);
    return m_bar.GetWidth() * index / (m_entryCount - 1);
}

void CGuiParamOptionMenu::DrawArrow(wxDC& dc, const wxColour& colour) const
{
    // A downward triangle: rows c - 1, c, c + 1 of widths 5, 3, 1 ending two pixels in from the right.
    const int w = m_bar.GetWidth();
    const int c = m_bar.GetHeight() / 2;
    for (int step = 0; step < 3; ++step)
        guidraw::HorizontalRun(dc, colour, w - 4 - step, w - 3 + step, c + 1 - step);
}

void CGuiParamOptionMenu::Draw(wxDC& dc)
{
    PaintBackground(dc);
    CGuiServices* env = GetControlGuiEnv();
    if (!m_noBar)
        m_bar.Draw(dc, guidraw::PaletteColour(env, GetBarColourIndex()), GetBarLength());
    const wxColour textColour = guidraw::PaletteColour(env, GetTextColourIndex());
    if (HasArrow())
        DrawArrow(dc, textColour);
    guidraw::CentredSmallText(dc, env, GetText(), GetTextArea(), textColour);
}

wxRect CGuiParamOptionMenu::GetTextArea() const
{
    wxRect area = CGuiParamValueControl::GetTextArea();
    if (HasArrow())
        area.width -= kArrowTextRoom;
    return area;
}
