/*
 * Turns message and file requests into modal wxWidgets dialogs, converting UTF-8 text to wxString
 * on the way in and the chosen path back to UTF-8 on the way out.
 */
#include "gui/env/CGuiDialogSink.h"

#include "engine/core/env/vmUiServices.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

void CGuiWxDialogSink::ShowMessage(const std::string& text, const std::string& caption, int style)
{
    long wxStyle = wxOK | wxCENTRE;
    // The error bit wins when both icon bits are set; a style with neither gets the information
    // icon.
    if ((style & vmUiServices::kIconError) != 0)
        wxStyle |= wxICON_ERROR;
    else if ((style & vmUiServices::kIconExclamation) != 0)
        wxStyle |= wxICON_EXCLAMATION;
    else
        wxStyle |= wxICON_INFORMATION;
    if ((style & vmUiServices::kStayOnTop) != 0)
        wxStyle |= wxSTAY_ON_TOP;
    wxMessageDialog dialog(nullptr, wxString::FromUTF8(text), wxString::FromUTF8(caption), wxStyle);
    dialog.ShowModal();
}

bool CGuiWxDialogSink::ChooseFile(bool save, const std::string& title, const std::string& wildcard,
                                  const std::string& proposedName, const std::string& directory,
                                  std::string& path)
{
    // Saving asks before replacing an existing file, while opening accepts only a file that
    // exists.
    const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    wxFileDialog dialog(nullptr, wxString::FromUTF8(title), wxString::FromUTF8(directory),
                        wxString::FromUTF8(proposedName), wxString::FromUTF8(wildcard), style);
    // On cancel the caller's path keeps its old value.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = std::string(dialog.GetPath().utf8_str());
    return true;
}
