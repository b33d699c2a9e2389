// Entry of the editor resource tests. Starts the toolkit with its GUI when a display is reachable (the
// drawing tests need one; run-with-display.sh provides it in CI), otherwise with its base library only, and
// sends the user data directory (written font files) to a scratch folder of this process.
#include "gui/GuiTestSupport.h"

#include "support/ScratchDataHome.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

namespace
{
bool g_hasDisplay = false;

class GuiTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

bool DisplayNamed()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}
} // namespace

bool GuiTestHasDisplay()
{
    return g_hasDisplay;
}

int main(int argc, char** argv)
{
    const ScratchDataHome dataHome;
    if (!dataHome.IsReady())
        return 2;

    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS(); // the build lists the tests: no toolkit, whether or not a display is named
    g_hasDisplay = DisplayNamed();
    if (g_hasDisplay)
        wxApp::SetInstance(new GuiTestApp);
    else
        wxApp::SetInstance(new wxAppConsole);
    int result = 2;
    if (wxEntryStart(argc, argv))
    {
        wxInitAllImageHandlers();
        result = RUN_ALL_TESTS();
        wxEntryCleanup();
    }
    return result;
}
