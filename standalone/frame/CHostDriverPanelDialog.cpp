/*
 * Turns each line of a copied DriverPanel into a grid row and later reads the selections back into
 * a second copy. The constructor pushes one pointer per line into m_choices, null for a text row,
 * so that index i means the same line in m_panel and m_choices; GetPanel depends on that. The
 * caller's panel is never written: edits reach it only through what GetPanel returns.
 */
#include "standalone/frame/CHostDriverPanelDialog.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace
{
constexpr int kGapPx = 8;

wxChoice* MakeChoice(wxWindow* parent, const DriverPanelLine& line)
{
    auto* choice = new wxChoice(parent, wxID_ANY);
    for (const std::string& value : line.choices)
        choice->Append(wxString::FromUTF8(value));
    // A value missing from its own choices leaves the control without a selection, which GetPanel
    // takes as "keep the value": with choices 64 and 128 and the value 96, nothing is selected and
    // 96 comes back.
    const auto current = std::find(line.choices.begin(), line.choices.end(), line.value);
    if (current != line.choices.end())
        choice->SetSelection(static_cast<int>(current - line.choices.begin()));
    return choice;
}
} // namespace

CHostDriverPanelDialog::CHostDriverPanelDialog(wxWindow* parent, const wxString& caption,
                                               const DriverPanel& panel)
    : wxDialog(parent, wxID_ANY, caption), m_panel(panel)
{
    auto* rows = new wxFlexGridSizer(2, kGapPx, 2 * kGapPx);
    rows->AddGrowableCol(1);
    bool changeable = false;
    for (const DriverPanelLine& line : m_panel)
    {
        rows->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(line.label)), 0,
                  wxALIGN_CENTER_VERTICAL);
        wxChoice* choice = line.choices.empty() ? nullptr : MakeChoice(this, line);
        // Pushed even when null; skipping it would shift the index of every later line.
        m_choices.push_back(choice);
        changeable = changeable || choice != nullptr;
        if (choice != nullptr)
            rows->Add(choice, 1, wxEXPAND);
        else
            rows->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(line.value)), 0,
                      wxALIGN_CENTER_VERTICAL);
    }
    if (m_panel.empty())
        rows->Add(new wxStaticText(this, wxID_ANY, "This driver shows nothing here."));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(rows, 1, wxEXPAND | wxALL, 2 * kGapPx);
    column->Add(CreateStdDialogButtonSizer(changeable ? wxOK | wxCANCEL : wxOK), 0,
                wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGapPx);
    // Comes last, since the window is fitted to the rows and buttons the sizer holds at this
    // moment.
    SetSizerAndFit(column);
}

DriverPanel CHostDriverPanelDialog::GetPanel() const
{
    DriverPanel panel = m_panel;
    for (size_t i = 0; i < panel.size(); ++i)
    {
        const wxChoice* choice = m_choices[i];
        const int selection = choice != nullptr ? choice->GetSelection() : wxNOT_FOUND;
        // A text row and a choice without a selection both keep the value copied from m_panel.
        if (selection != wxNOT_FOUND)
            panel[i].value = panel[i].choices[static_cast<size_t>(selection)];
    }
    return panel;
}
