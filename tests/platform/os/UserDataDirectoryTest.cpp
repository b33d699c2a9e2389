// The user data folder stays the instrument's own inside a host that is itself a wxWidgets program.

#include "platform/os/UserDataDirectory.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <string>

TEST(UserDataDirectory, IsVirmolsOwnFolderWhateverTheApplicationIsCalled)
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    ASSERT_NE(app, nullptr);
    const wxString name = app->GetAppName();
    const std::string own = GetUserDataDirectory();
    app->SetAppName("SomeHost");
    const std::string insideHost = GetUserDataDirectory();
    app->SetAppName(name);
    EXPECT_EQ(insideHost, own);
    ASSERT_GE(own.size(), 7u);
    EXPECT_EQ(own.substr(own.size() - 7), "/Virmol");
}
