#include "standalone/app/CHostDialogTracker.h"

#include "gui/platform/ModalWindows.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
void Report(const wxDialog& dialog, const char* what)
{
    std::string line = "VirmolSolo: dialog \"" + std::string(dialog.GetTitle().utf8_str()) + "\" " + what;
    if (const auto* box = dynamic_cast<const wxMessageDialogBase*>(&dialog))
        line += ": " + std::string(box->GetMessage().utf8_str());
    std::fprintf(stderr, "%s\n", line.c_str());
}
} // namespace

void CHostDialogTracker::EndAll()
{
    m_cancelling = true;
    guiplatform::CloseOpenMenus();
    // Each one's loop returns once the loops opened from inside it have returned; a copy, in case a dialog
    // leaves the list while it is ended.
    const std::vector<wxDialog*> open = m_open;
    for (auto dialog = open.rbegin(); dialog != open.rend(); ++dialog)
        if (guiplatform::EndModalDialog(**dialog))
            Report(**dialog, "ended");
}

int CHostDialogTracker::Enter(wxDialog* dialog)
{
    if (m_cancelling)
    {
        Report(*dialog, "cancelled");
        return wxID_CANCEL;
    }
    m_open.push_back(dialog);
    return wxID_NONE;
}

void CHostDialogTracker::Exit(wxDialog* dialog)
{
    m_open.erase(std::remove(m_open.begin(), m_open.end(), dialog), m_open.end());
}
