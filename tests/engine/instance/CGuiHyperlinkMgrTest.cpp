// The help links' and the feedback mail's addresses: what each link kind opens, the help pages in the user
// data directory by default and for settings of earlier builds, the encoded mail subject, addresses from an
// edited settings file that must not smuggle anything past the URL handler, and the addresses and editor
// window places surviving in the global settings.

#include "engine/instance/CGuiHyperlinkMgr.h"
#include "engine/core/params/CGuiPositionTracker.h"
#include "engine/instance/CGuiWindowContainer.h"
#include "engine/instance/CPlugIn.h"
#include "platform/os/UserDataDirectory.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
class CGuiHyperlinkMgrTest : public ::testing::Test
{
protected:
    // The addresses are global settings, which the next instance of this process reads: back to the
    // defaults.
    ~CGuiHyperlinkMgrTest() override
    {
        Links().SetHomeUrl(CGuiHyperlinkMgr::DefaultHomeUrl());
        Links().SetProductUrl(CGuiHyperlinkMgr::DefaultProductUrl());
        Links().SetMailAddress("feedback@example.org");
    }

    CGuiHyperlinkMgr& Links() { return *m_pPlugIn->GetHyperlinkMgr(); }

    std::unique_ptr<CPlugIn> m_pPlugIn = testsupport::MakePlugIn();
};
} // namespace

TEST_F(CGuiHyperlinkMgrTest, EachLinkKindOpensItsAddress)
{
    Links().SetHomeUrl("https://home.example.org");
    Links().SetProductUrl("https://www.example.com/virmol");
    Links().SetMailAddress("feedback@example.org");
    struct Case
    {
        int kind;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {2, "/overview", "https://www.example.com/virmol/overview.html"},
        {2, "/effects/effects-bank", "https://www.example.com/virmol/effects/effects-bank.html"},
        {1, "", "https://home.example.org"},
        {2, "", "https://www.example.com/virmol"},
        {4, "Virmol 1.11", "mailto:feedback@example.org?subject=Virmol%201.11"},
        {4, "", "mailto:feedback@example.org?Subject=Feedback"},
        {-1, "/overview", ""},
        {3, "/overview", ""},
        {0, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Links().MakeLinkUrl(c.kind, c.path), c.expected) << c.kind << " " << c.path;
    EXPECT_EQ(Links().GetUrl(7), "https://home.example.org");
    EXPECT_EQ(Links().GetSuffix(), ".html");
}

TEST_F(CGuiHyperlinkMgrTest, AddressesEditedInTheSettingsFileCannotCarryACommandOrAnotherScheme)
{
    struct Case
    {
        const char* address;
        const char* expected;
    };
    const Case cases[] = {
        {"https://example.org/a b\"; rm -rf ~ '",
         "https://example.org/a%20b%22;%20rm%20-rf%20~%20%27/x.html"},
        {"http://example.org/\\\n", "http://example.org/%5C%0A/x.html"},
        {"HTTPS://example.org", "HTTPS://example.org/x.html"},
        {"file:///home/a b/Help", "file:///home/a%20b/Help/x.html"},
        {"javascript:alert(1)", ""},
        {"--help", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        Links().SetProductUrl(c.address);
        EXPECT_EQ(Links().MakeLinkUrl(CGuiHyperlinkMgr::kProductLink, "/x"), c.expected) << c.address;
    }
    // A local address opens web pages only: a desktop's handler would run a program or a script.
    for (const char* local : {"file:///usr/bin/xterm", "file:///home/a/run.sh", "FILE:///tmp/x.desktop"})
    {
        Links().SetHomeUrl(local);
        EXPECT_EQ(Links().MakeLinkUrl(CGuiHyperlinkMgr::kHomeLink, ""), "") << local;
    }
    Links().SetHomeUrl("file:///home/a/Help/index.HTML");
    EXPECT_EQ(Links().MakeLinkUrl(CGuiHyperlinkMgr::kHomeLink, ""), "file:///home/a/Help/index.HTML");

    Links().SetMailAddress("a@example.org -X /tmp/out");
    EXPECT_EQ(Links().MakeMailUrl("x y&z=\xC3\xA9"),
              "mailto:a@example.org%20-X%20%2Ftmp%2Fout?subject=x%20y%26z%3D%C3%A9");
    Links().SetMailAddress("no mailbox");
    EXPECT_EQ(Links().MakeMailUrl("subject"), "");
}

// The links open the help pages in the user data directory: the home links their contents page, the
// product's links a page per path. Settings of earlier builds, which stored placeholder addresses of a web
// site that never was, get the pages too; other addresses a user set stay.
TEST_F(CGuiHyperlinkMgrTest, LinksOpenTheHelpPagesAlsoForTheAddressesEarlierBuildsStored)
{
    const std::string folder = CGuiHyperlinkMgr::GetHelpDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, GetUserDataDirectory() + "/Help");
    const std::string pages = "file://" + folder;
    EXPECT_EQ(Links().MakeLinkUrl(CGuiHyperlinkMgr::kHomeLink, ""), pages + "/index.html");
    EXPECT_EQ(Links().MakeLinkUrl(CGuiHyperlinkMgr::kProductLink, "/effects/kadeverb"),
              pages + "/effects/kadeverb.html");

    Links().SetHomeUrl("https://www.example.org");
    Links().SetProductUrl("https://www.example.org/virmol");
    EXPECT_EQ(Links().GetUrl(CGuiHyperlinkMgr::kHomeLink), pages + "/index.html");
    EXPECT_EQ(Links().GetUrl(CGuiHyperlinkMgr::kProductLink), pages);
    Links().SetProductUrl("https://www.example.org/virmol/");
    EXPECT_EQ(Links().GetUrl(CGuiHyperlinkMgr::kProductLink), "https://www.example.org/virmol/");
}

TEST(CGuiHyperlinkMgrSettings, AddressesAndEditorWindowPlacesSurviveInTheGlobalSettings)
{
    {
        auto plugIn = testsupport::MakePlugIn();
        plugIn->GetHyperlinkMgr()->SetMailAddress("someone@example.org");
        plugIn->GetKeyboardWindowContainer()->GetTracker()->SetPosition(123, -45);
        plugIn->GetInfoWindowContainer()->GetTracker()->SetPosition(7, 8);
    } // saves the global settings
    auto plugIn = testsupport::MakePlugIn();
    EXPECT_EQ(plugIn->GetHyperlinkMgr()->GetUrl(CGuiHyperlinkMgr::kMailLink), "someone@example.org");
    int x = 0, y = 0;
    plugIn->GetKeyboardWindowContainer()->GetTracker()->GetPosition(x, y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, -45);
    plugIn->GetInfoWindowContainer()->GetTracker()->GetPosition(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(plugIn->GetPropertiesWindowContainer()->GetTracker()->GetId(),
              CGuiWindowContainer::kPropertiesContainerId * 256 + 1);
    // Back to the defaults for whatever else runs in this process.
    plugIn->GetHyperlinkMgr()->SetMailAddress("feedback@example.org");
}
