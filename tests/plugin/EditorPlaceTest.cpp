// Where the editor runs, as the plug-in chooses it at an editor open from the display, the variable and
// GTK 2 in the host's process.

#include "plugin/EditorPlace.h"

#include <gtest/gtest.h>

#include <string>

TEST(EditorPlace, TheFirstRuleThatHoldsDecides)
{
    const std::string gtk2 = kGtk2HostReason;
    struct Case
    {
        bool display;
        const char* variable;
        bool gtk2;
        EditorPlace place;
        std::string reason;
        bool ignored;
    };
    const Case cases[] = {
        // Without a display nothing else counts.
        {false, nullptr, false, EditorPlace::kNone, "no display", false},
        {false, "process", true, EditorPlace::kNone, "no display", false},
        {false, "inprocess", false, EditorPlace::kNone, "no display", false},
        // Forcing today's way where GTK 2 is loaded means no editor.
        {true, "inprocess", true, EditorPlace::kNone, gtk2 + " (VIRMOL_EDITOR=inprocess)", false},
        {true, "inprocess", false, EditorPlace::kInProcess, "", false},
        {true, "process", false, EditorPlace::kProcess, "VIRMOL_EDITOR=process", false},
        {true, "process", true, EditorPlace::kProcess, "VIRMOL_EDITOR=process", false},
        {true, nullptr, true, EditorPlace::kProcess, "the host runs GTK 2", false},
        {true, nullptr, false, EditorPlace::kInProcess, "", false},
        // Other values count as unset and are reported; an empty one is unset.
        {true, "", false, EditorPlace::kInProcess, "", false},
        {true, "Process", false, EditorPlace::kInProcess, "", true},
        {true, "in-process", true, EditorPlace::kProcess, "the host runs GTK 2", true},
        {false, "sideways", false, EditorPlace::kNone, "no display", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("display ") + (c.display ? "yes" : "no") + ", variable " +
                     (c.variable != nullptr ? "'" + std::string(c.variable) + "'" : "unset") + ", GTK 2 " +
                     (c.gtk2 ? "yes" : "no"));
        const EditorPlaceChoice choice = ChooseEditorPlace(c.display, c.variable, c.gtk2);
        EXPECT_EQ(choice.place, c.place);
        EXPECT_EQ(choice.reason, c.reason);
        EXPECT_EQ(choice.variableIgnored, c.ignored);
    }
}
