/*
 * Turns the UTF-8 strings and index lists of the host's dialog interface into toolkit dialogs,
 * runs each one modally and carries the answer back. The choosing and editing calls share one
 * contract: they return true only on OK and write to the caller's argument only then, so Cancel
 * leaves it as it was. Indices are positions in the list of names passed in. The single-choice
 * dialog is built and sized apart from being shown.
 */
#include "standalone/app/CHostWxDialogSink.h"

#include "standalone/frame/CHostDriverPanelDialog.h"

#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>

namespace
{
// Longer lists scroll.
constexpr int kMaxRowsShown = 16;

wxArrayString ToArray(const std::vector<std::string>& names)
{
    wxArrayString array;
    for (const std::string& name : names)
        array.Add(wxString::FromUTF8(name));
    return array;
}

// The toolkit sizes the list for rows of the text's height and a little, smaller than the desktop's rows:
// four drivers showed three and a half. A row as tall as one and a half lines of text holds one.
void FitListToEntries(wxDialog& dialog, int entries)
{
    wxListBox* list = nullptr;
    for (wxWindow* child : dialog.GetChildren())
        if (list == nullptr)
            list = dynamic_cast<wxListBox*>(child);
    if (list == nullptr || dialog.GetSizer() == nullptr)
        return;
    // The clamp keeps one row for an empty list and stops growth at the limit. With text 20 pixels
    // high a row is 30, so four entries give 4 * 30 + 10 = 130 pixels and forty give 16 * 30 + 10
    // = 490.
    const int rows = std::clamp(entries, 1, kMaxRowsShown);
    const int rowHeight = list->GetCharHeight() * 3 / 2;
    list->SetMinSize(wxSize(list->GetBestSize().GetWidth(), rows * rowHeight + rowHeight / 3));
    // The new minimum reaches the dialog only through its sizer, so the dialog is laid out again
    // after the list has changed.
    dialog.GetSizer()->SetSizeHints(&dialog);
    dialog.Fit();
}
} // namespace

void CHostWxDialogSink::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageDialog dialog(nullptr, wxString::FromUTF8(text), wxString::FromUTF8(caption),
                           wxOK | wxICON_ERROR);
    dialog.ShowModal();
}

std::unique_ptr<wxSingleChoiceDialog>
CHostWxDialogSink::MakeChoiceDialog(const std::string& caption, const std::string& message,
                                    const std::vector<std::string>& names, int preselected)
{
    auto dialog = std::make_unique<wxSingleChoiceDialog>(nullptr, wxString::FromUTF8(message),
                                                         wxString::FromUTF8(caption), ToArray(names));
    // An index outside the list, such as -1 for no preference, leaves the toolkit's own initial
    // selection.
    if (preselected >= 0 && preselected < static_cast<int>(names.size()))
        dialog->SetSelection(preselected);
    FitListToEntries(*dialog, static_cast<int>(names.size()));
    return dialog;
}

bool CHostWxDialogSink::ChooseOne(const std::string& caption, const std::string& message,
                                  const std::vector<std::string>& names, int preselected, int& choice)
{
    const std::unique_ptr<wxSingleChoiceDialog> dialog =
        MakeChoiceDialog(caption, message, names, preselected);
    if (dialog->ShowModal() != wxID_OK)
        return false;
    choice = dialog->GetSelection();
    return true;
}

bool CHostWxDialogSink::ChooseMany(const std::string& caption, const std::string& message,
                                   const std::vector<std::string>& names, std::vector<int>& selected)
{
    wxMultiChoiceDialog dialog(nullptr, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                               ToArray(names));
    wxArrayInt preselected;
    for (int index : selected)
        preselected.Add(index);
    dialog.SetSelections(preselected);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The old selection is dropped only after OK, since until then it is still the caller's
    // answer.
    selected.clear();
    for (int index : dialog.GetSelections())
        selected.push_back(index);
    return true;
}

bool CHostWxDialogSink::EditDriverPanel(const std::string& caption, DriverPanel& panel)
{
    CHostDriverPanelDialog dialog(nullptr, wxString::FromUTF8(caption), panel);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    panel = dialog.GetPanel();
    return true;
}
