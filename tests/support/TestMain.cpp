// Entry of the unit tests: starts wxWidgets' base library (files, streams, standard paths) without a
// display, and sends the user data directory (logs, settings) to a scratch folder of this process. ctest
// runs every test as a process of its own and in parallel; instance numbers start at 0 in each, so a shared
// folder would let one test see another's log files.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* parent = std::getenv("XDG_DATA_HOME");
    std::string scratch = std::string(parent != nullptr && parent[0] == '/' ? parent : "/tmp") +
                          "/virmol-unit-tests-XXXXXX";
    if (mkdtemp(scratch.data()) == nullptr)
        return 2;
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    int result = 2;
    {
        wxInitializer wx;
        if (wx.IsOk())
        {
            wxAppConsole::GetInstance()->SetAppName("Virmol");
            wxAppConsole::GetInstance()->SetVendorName("Orvel Kade");
            result = RUN_ALL_TESTS();
        }
    }
    wxFileName::Rmdir(scratch, wxPATH_RMDIR_RECURSIVE);
    return result;
}
