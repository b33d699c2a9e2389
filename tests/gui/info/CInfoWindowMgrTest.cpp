// The information window: its version and build-date texts, and the three links it opens from the tab.

#include "gui/info/CInfoWindowMgr.h"

#include "engine/instance/CGuiHyperlinkMgr.h"
#include "gui/links/CGuiHyperlink.h"
#include "gui/windows/CGuiFrame.h"

#include "gui/EditorTestFixture.h"

#include <cctype>
#include <string>

namespace
{
// "(Build  Mmm dd yyyy)", the day padded with a blank as the compiler writes it.
bool IsBuildDateText(const std::string& text)
{
    const std::string prefix = "(Build  ";
    // The length is tested first, because the fixed positions read below rely on it: 8 characters
    // of prefix, 11 of date and the closing bracket make 20.
    if (text.size() != prefix.size() + 12 || text.compare(0, prefix.size(), prefix) != 0 ||
        text.back() != ')')
        return false;
    // In "Dec 13 2026" the month is at 0 to 2, the day at 4 and 5 and the year at 7 to 10, with
    // blanks at 3 and 6.
    const std::string date = text.substr(prefix.size(), 11);
    // The cast is needed because the character functions are undefined for negative values, which
    // a plain char can hold.
    const auto upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
    const auto lower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    return upper(date[0]) && lower(date[1]) && lower(date[2]) && date[3] == ' ' &&
           (date[4] == ' ' || (date[4] >= '1' && date[4] <= '3')) && digit(date[5]) && date[6] == ' ' &&
           date.compare(7, 2, "20") == 0 && digit(date[9]) && digit(date[10]);
}

// Walks the tree depth first and appends each link before looking into its children. The result
// follows the order of the child lists, on which the expected targets depend. The starting window
// itself is not tested.
void CollectLinks(wxWindow* window, std::vector<CGuiHyperlink*>& links)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* link = dynamic_cast<CGuiHyperlink*>(child))
            links.push_back(link);
        CollectLinks(child, links);
    }
}

class CInfoWindowMgrTest : public guitest::EditorTestFixture
{
protected:
    CInfoWindowMgrTest() { Open(); }
};
} // namespace

TEST(CInfoWindowMgrTexts, VersionWithTwoDecimalsAndTheCompilersBuildDate)
{
    // The number counts hundredths: 1234 gives 12 and 34, and 100 keeps both zeros.
    EXPECT_EQ(CInfoWindowMgr::FormatVersion(111), "1.11");
    EXPECT_EQ(CInfoWindowMgr::FormatVersion(100), "1.00");
    EXPECT_EQ(CInfoWindowMgr::FormatVersion(1234), "12.34");
    EXPECT_TRUE(IsBuildDateText(std::string(CInfoWindowMgr::BuildDateText())))
        << CInfoWindowMgr::BuildDateText();
    // These two test the helper itself: the first has the right length but a small first letter,
    // the second lacks one blank and fails on its 19 characters.
    EXPECT_FALSE(IsBuildDateText("(Build  dec 13 2026)"));
    EXPECT_FALSE(IsBuildDateText("(Build Dec 13 2026)"));
}

TEST_F(CInfoWindowMgrTest, TheTabOpensTheWindowWithItsLinksAndASecondPressClosesIt)
{
    CInfoWindowMgr& info = *m_env.GetInfoWindowMgr();
    Command(CPlugInWindow::kInfoCommand);
    ASSERT_NE(info.GetWindow(), nullptr);
    EXPECT_EQ(info.GetWindow()->GetClientSize(), wxSize(440, 150));
    EXPECT_EQ(info.GetWindow()->GetOwnFrame()->GetTitle(), m_env.GetTitle() + " - Info");

    std::vector<CGuiHyperlink*> links;
    CollectLinks(info.GetWindow(), links);
    std::vector<std::string> targets;
    for (CGuiHyperlink* link : links)
        targets.push_back(link->GetTarget());
    // The maker's logo and the text link open the help pages' contents, the product's logo the overview.
    const std::string contents = CGuiHyperlinkMgr::DefaultHomeUrl();
    const std::string overview = CGuiHyperlinkMgr::DefaultProductUrl() + "/overview.html";
    EXPECT_EQ(targets, (std::vector<std::string>{contents, overview, contents}));
    // Stops the test here if the count is wrong, since the lines below index the list.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0]->GetPosition(), wxPoint(15, 16));
    EXPECT_EQ(links[1]->GetPosition(), wxPoint(140, 10));
    links[1]->Follow();
    // Exactly one entry, so opening the window launched nothing by itself.
    EXPECT_EQ(m_launched, std::vector<std::string>{overview});

    // The same command now closes the window, so the collected link pointers must not be used
    // after it.
    Command(CPlugInWindow::kInfoCommand);
    EXPECT_EQ(info.GetWindow(), nullptr);
    EXPECT_TRUE(info.IsClosedByUser());
}
