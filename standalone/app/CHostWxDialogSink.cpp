#include "standalone/app/CHostWxDialogSink.h"

#include "standalone/frame/CHostDriverPanelDialog.h"

#include <wx/choicdlg.h>
#include <wx/msgdlg.h>

namespace
{
wxArrayString ToArray(const std::vector<std::string>& names)
{
    wxArrayString array;
    for (const std::string& name : names)
        array.Add(wxString::FromUTF8(name));
    return array;
}
} // namespace

void CHostWxDialogSink::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageDialog dialog(nullptr, wxString::FromUTF8(text), wxString::FromUTF8(caption),
                           wxOK | wxICON_ERROR);
    dialog.ShowModal();
}

bool CHostWxDialogSink::ChooseOne(const std::string& caption, const std::string& message,
                                  const std::vector<std::string>& names, int preselected, int& choice)
{
    wxSingleChoiceDialog dialog(nullptr, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                                ToArray(names));
    if (preselected >= 0 && preselected < static_cast<int>(names.size()))
        dialog.SetSelection(preselected);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    choice = dialog.GetSelection();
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
