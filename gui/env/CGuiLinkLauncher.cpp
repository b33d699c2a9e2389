/*
 * Passes non-empty addresses to a replaceable launch function, by default the wxWidgets browser
 * launcher.
 */
#include "gui/env/CGuiLinkLauncher.h"

#include <wx/utils.h>

namespace
{
bool LaunchDesktopHandler(const std::string& url)
{
    return wxLaunchDefaultBrowser(wxString::FromUTF8(url));
}
} // namespace

CGuiLinkLauncher::CGuiLinkLauncher() : m_launch(&LaunchDesktopHandler) {}

void CGuiLinkLauncher::SetLaunch(Launch launch)
{
    // m_launch is never left empty, so Open calls it unchecked.
    m_launch = launch ? std::move(launch) : Launch(&LaunchDesktopHandler);
}

bool CGuiLinkLauncher::Open(const std::string& url) const
{
    return !url.empty() && m_launch(url);
}
