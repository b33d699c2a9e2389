/*
 * Walks the page table once: makes the folder a page needs, then hands the page's bytes to the
 * font manager's file check and acts on the state it returns. A failed page is logged and turns
 * the result false without ending the loop, while rewritten pages are only counted for one closing
 * log line.
 */
#include "gui/links/HelpPageInstaller.h"

#include "gui/resources/CGuiFontMgr.h"

#include <wx/filename.h>
#include <wx/log.h>

bool InstallHelpPages(const std::string& folder, const HelpPageTable& table, const HelpInstallLog& log)
{
    if (folder.empty())
    {
        log("InstallHelpPages: no user data directory, the help pages are not installed");
        return false;
    }
    bool installed = true;
    int replaced = 0;
    for (int i = 0; i < table.count; ++i)
    {
        const HelpPageEntry& page = table.pEntries[i];
        const wxFileName path(wxString::FromUTF8(folder + "/" + page.path));
        {
            wxLogNull quiet; // a failure is ours to report
            // The result of Mkdir is not looked at; the state returned below alone decides whether
            // the page failed.
            wxFileName::Mkdir(path.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        }
        const CGuiFontMgr::FileState state =
            CGuiFontMgr::EnsureFileHolds(path.GetFullPath().utf8_string(), page.pData, page.size);
        if (state == CGuiFontMgr::FileState::kFailed)
        {
            log("InstallHelpPages: cannot write " + path.GetFullPath().utf8_string());
            installed = false;
        }
        replaced += state == CGuiFontMgr::FileState::kRewritten ? 1 : 0;
    }
    if (replaced > 0)
        log("InstallHelpPages: stale pages replaced in " + folder + ": " + std::to_string(replaced));
    return installed;
}
