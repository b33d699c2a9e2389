#include "standalone/app/CHostDialogTracker.h"

#include "gui/platform/ModalWindows.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace
{
void Report(const wxDialog& dialog, const char* what)
{
    wxString title = dialog.GetTitle();
    if (const auto* files = dynamic_cast<const wxFileDialogBase*>(&dialog); files != nullptr && title.empty())
        title = files->GetMessage(); // the desktop's file dialog keeps its title to itself
    std::string line = "VirmolSolo: dialog \"" + std::string(title.utf8_str()) + "\" " + what;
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
    std::vector<wxDialog*> ended;
    for (auto dialog = open.rbegin(); dialog != open.rend(); ++dialog)
    {
        if (std::find(ended.begin(), ended.end(), *dialog) != ended.end())
            continue;
        ended.push_back(*dialog);
        if (guiplatform::EndModalDialog(**dialog))
            Report(**dialog, "ended");
    }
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
    // The desktop's file dialog enters twice, once for its own ShowModal and once for the toolkit's.
    const auto last = std::find(m_open.rbegin(), m_open.rend(), dialog);
    if (last != m_open.rend())
        m_open.erase(std::next(last).base());
}
