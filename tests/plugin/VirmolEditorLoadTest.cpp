// The plug-in and its editor library as hosts meet them: the plug-in carries no GUI library, always announces
// its editor, and refuses to open it (answer 0, one log line, the host keeps running) where no editor can
// live: no display. Where GTK 2 is already in the host's process the editor runs in a process of its own.

#include "tests/plugin/PluginTestSupport.h"

#include <dlfcn.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

using virmoltest::PluginTest;
using virmoltest::ReadFile;

namespace
{
std::string CommandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    pclose(pipe);
    return output;
}

std::string EditorLibraryPath()
{
    const std::string plugIn = VIRMOL_PLUGIN_PATH;
    return plugIn.substr(0, plugIn.rfind('/')) + "/Virmol.editor";
}

// Renders a second of a held note and answers whether anything was heard.
bool RendersSound(vsthost::HostedPlugin& plugin)
{
    std::vector<float> left, right;
    if (!plugin.Render({{0, 60, 100, true}}, 44100, 512, left, right))
        return false;
    for (float sample : left)
        if (sample != 0.0f)
            return true;
    return false;
}
} // namespace

TEST(VirmolEditorLibrary, ThePlugInLoadsNoGuiLibraryAndTheEditorLibraryNamesThePlugIn)
{
    const std::string plugInLibraries = CommandOutput("ldd '" + std::string(VIRMOL_PLUGIN_PATH) + "'");
    ASSERT_NE(plugInLibraries.find("libwx_baseu"), std::string::npos) << plugInLibraries;
    for (const char* gui : {"libgtk", "libgdk", "libwx_gtk", "libX11"})
        EXPECT_EQ(plugInLibraries.find(gui), std::string::npos) << gui << " in\n" << plugInLibraries;

    // Not "*.so": hosts scanning the plug-in folder must not take it for a plug-in.
    const std::string editor = EditorLibraryPath();
    const std::string dynamic = CommandOutput("readelf -d '" + editor + "'");
    EXPECT_NE(dynamic.find("Shared library: [Virmol.so]"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("NODELETE"), std::string::npos) << dynamic;
    EXPECT_NE(
        CommandOutput("readelf -d '" + std::string(VIRMOL_PLUGIN_PATH) + "'").find("soname: [Virmol.so]"),
        std::string::npos);
}

TEST_F(PluginTest, WithoutADisplayTheEditorIsAnnouncedButDoesNotOpen)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    EXPECT_NE(plugin->Effect()->flags & vst::effFlagsHasEditor, 0);
    vst::ERect* rect = nullptr;
    ASSERT_EQ(plugin->Dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 300);
    EXPECT_EQ(rect->bottom - rect->top, 200);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_EQ(plugin->Dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(0x1234)), 0);
        plugin->Dispatch(vst::effEditIdle);
        plugin->Dispatch(vst::effEditClose);
    }
    EXPECT_TRUE(RendersSound(*plugin));
    // The editor library was not even loaded, and with it no GUI library.
    EXPECT_EQ(dlopen(EditorLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
    plugin->Close();

    const std::string log = ReadFile(DataDirectory() / "Virmol_0_Log.txt");
    const std::regex refusal("CEditorProxy::open\\(\\) no editor: no display\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), refusal), std::sregex_iterator()), 1)
        << log;
}

// As in Debian's Ardour 7 and qtractor: GTK 2 is in the process before the plug-in. A GTK 3 editor there
// would bind its calls to GTK 2's functions and abort the host; so would one the variable forces there. So
// the editor runs in a process of its own (here the test's stand-in for it), which the host gets at each
// open, and GTK 3 never enters the host's process; only the variable's "inprocess" leaves the host without an
// editor, refused with one line per instance. Each row names its reason once per instance and renders on.
// Runs in a child process per row: GTK 2 stays where it is loaded.
TEST_F(PluginTest, AHostCarryingGtk2LoadsRendersAndSurvivesEffEditOpen)
{
    const std::string gtk2Refusal =
        "CEditorProxy::open() no editor: the host runs GTK 2 (Ardour, qtractor and "
        "the like); a GTK 3 editor would take it down";
    const std::string inProcess = ": the editor runs in a process of its own\n";
    struct Case
    {
        const char* variable;
        vst::intptr answer;             // effEditOpen's
        std::vector<std::string> lines; // the proxy's log lines, in order
    };
    const Case cases[] = {
        {nullptr, 1, {"CEditorProxy::open() the host runs GTK 2" + inProcess}},
        {"process", 1, {"CEditorProxy::open() VIRMOL_EDITOR=process" + inProcess}},
        {"inprocess", 0, {gtk2Refusal + " (VIRMOL_EDITOR=inprocess)\n"}},
        {"sideways",
         1,
         {"CEditorProxy::open() VIRMOL_EDITOR=sideways ignored: neither inprocess nor process\n",
          "CEditorProxy::open() the host runs GTK 2" + inProcess}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variable != nullptr ? c.variable : "unset");
        EXPECT_EXIT(
            {
                if (dlopen("libgtk-x11-2.0.so.0", RTLD_NOW | RTLD_GLOBAL) == nullptr)
                    std::_Exit(3);
                setenv("DISPLAY", ":0", 1); // the refusal must come from GTK 2, not from a missing display
                setenv("VIRMOL_TEST_EDITOR_PROCESS", VIRMOL_EDITOR_PROCESS_STAND_IN_PATH, 1);
                if (c.variable != nullptr)
                    setenv("VIRMOL_EDITOR", c.variable, 1);
                auto plugin = CreateInstance();
                if (plugin == nullptr || !RendersSound(*plugin))
                    std::_Exit(4);
                for (int attempt = 0; attempt < 2; ++attempt)
                {
                    if (plugin->Dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(0x1234)) != c.answer)
                        std::_Exit(5);
                    plugin->Dispatch(vst::effEditClose);
                }
                if (!RendersSound(*plugin) || dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr)
                    std::_Exit(6);
                plugin->Close();
                std::string expected;
                for (const std::string& line : c.lines)
                    expected += line;
                std::_Exit(virmoltest::TakeEditorProxyLines(DataDirectory()) == expected ? 0 : 7);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
