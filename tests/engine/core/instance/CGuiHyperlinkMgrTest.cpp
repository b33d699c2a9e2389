// The help links' and the feedback mail's addresses: what each link kind opens, the encoded mail subject,
// addresses from an edited settings file that must not smuggle anything past the URL handler, and the
// addresses and editor window places surviving in the global settings.

#include "engine/core/instance/CGuiHyperlinkMgr.h"
#include "engine/core/instance/CGuiWindowContainer.h"
#include "engine/core/instance/CPlugIn.h"
#include "engine/core/params/CGuiPositionTracker.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
// Sets addresses on the link manager of a plug-in instance and compares the URLs it builds as
// whole strings. The fixture gives each of its tests a new instance. The settings test creates two
// instances in turn instead, because the first one writes its values on destruction and the second
// reads them back. As those settings outlast an instance, a test sets the addresses it relies on
// before it builds a link.
class CGuiHyperlinkMgrTest : public ::testing::Test
{
protected:
    CGuiHyperlinkMgr& Links() { return *m_pPlugIn->GetHyperlinkMgr(); }

    std::unique_ptr<CPlugIn> m_pPlugIn = testsupport::MakePlugIn();
};
} // namespace

TEST_F(CGuiHyperlinkMgrTest, EachLinkKindOpensItsAddress)
{
    Links().SetHomeUrl("https://home.example.org");
    Links().SetProductUrl("https://www.example.org/virmol");
    Links().SetMailAddress("feedback@example.org");
    struct Case
    {
        int kind;
        const char* path;
        const char* expected;
    };
    // A path gets the suffix only when it is not empty: kind 2 with "" gives the bare product
    // address. Kind 4 takes the path as the mail subject, and its fallback for an empty one is
    // spelled "Subject" with a capital, which this comparison tells apart.
    const Case cases[] = {
        {2, "/overview", "https://www.example.org/virmol/overview.html"},
        {2, "/effects/effects-bank", "https://www.example.org/virmol/effects/effects-bank.html"},
        {1, "", "https://home.example.org"},
        {2, "", "https://www.example.org/virmol"},
        {4, "Virmol 1.11", "mailto:feedback@example.org?subject=Virmol%201.11"},
        {4, "", "mailto:feedback@example.org?Subject=Feedback"},
        {-1, "/overview", ""},
        {3, "/overview", ""},
        {0, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Links().MakeLinkUrl(c.kind, c.path), c.expected) << c.kind << " " << c.path;
    // GetUrl falls back to the home address for a kind it does not know, while MakeLinkUrl gives
    // an empty string for such kinds.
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
    // Characters that could end a quoted argument are percent-encoded, such as the quote to %22
    // and the newline to %0A. The scheme check ignores case but keeps the spelling. An address
    // with another scheme or none gives no URL at all, not even the path.
    const Case cases[] = {
        {"https://example.org/a b\"; rm -rf ~ '",
         "https://example.org/a%20b%22;%20rm%20-rf%20~%20%27/x.html"},
        {"http://example.org/\\\n", "http://example.org/%5C%0A/x.html"},
        {"HTTPS://example.org", "HTTPS://example.org/x.html"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"--help", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        Links().SetProductUrl(c.address);
        EXPECT_EQ(Links().MakeLinkUrl(CGuiHyperlinkMgr::kProductLink, "/x"), c.expected) << c.address;
    }

    Links().SetMailAddress("a@example.org -X /tmp/out");
    // The subject is encoded byte by byte, so the two UTF-8 bytes C3 A9 become %C3%A9, and "&"
    // becomes %26 so that it cannot begin another mail field.
    EXPECT_EQ(Links().MakeMailUrl("x y&z=\xC3\xA9"),
              "mailto:a@example.org%20-X%20%2Ftmp%2Fout?subject=x%20y%26z%3D%C3%A9");
    // Without an "@" there is no mail URL, however good the subject is.
    Links().SetMailAddress("no mailbox");
    EXPECT_EQ(Links().MakeMailUrl("subject"), "");
}

TEST(CGuiHyperlinkMgrSettings, AddressesAndEditorWindowPlacesSurviveInTheGlobalSettings)
{
    {
        auto plugIn = testsupport::MakePlugIn();
        plugIn->GetHyperlinkMgr()->SetMailAddress("someone@example.org");
        // The two containers get different places and one coordinate is negative, so a mix-up or a
        // lost sign would show.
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
    // The tracker's id is the container's id shifted up by one byte, plus 1: a container id of 3
    // would give 769.
    EXPECT_EQ(plugIn->GetPropertiesWindowContainer()->GetTracker()->GetId(),
              CGuiWindowContainer::kPropertiesContainerId * 256 + 1);
    // Back to the defaults for whatever else runs in this process.
    plugIn->GetHyperlinkMgr()->SetMailAddress("feedback@example.org");
}
