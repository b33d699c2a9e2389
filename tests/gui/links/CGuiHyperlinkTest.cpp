// Help links and the feedback mail as the user meets them: what a click (left or right) hands to the
// desktop's URL handler, links that are no links, the layout kinds that put a module's title link in its
// panel, and the main window's mail button.

#include "gui/links/CGuiHyperlink.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/instance/CGuiHyperlinkMgr.h"

#include "gui/EditorTestFixture.h"

namespace
{
using Urls = std::vector<std::string>;

// The address of a help page (path without suffix) as the links open it.
std::string Page(const std::string& path)
{
    // The path is appended as it stands, so it must bring its own leading slash: "/lfos" gives the
    // product address followed by "/lfos.html".
    return CGuiHyperlinkMgr::DefaultProductUrl() + path + ".html";
}

class CGuiHyperlinkTest : public guitest::EditorTestFixture
{
protected:
    CGuiHyperlinkTest() { Open(); }

    // Delivers the press straight to the link's handler, with no pointer or event loop involved.
    // ProcessEvent returns after the handlers have run, so m_launched can be checked right after
    // the call.
    void Press(CGuiHyperlink* link, wxEventType type)
    {
        wxMouseEvent event(type);
        event.SetEventObject(link);
        link->GetEventHandler()->ProcessEvent(event);
    }

    CGuiWindow* Panel() { return Main()->GetPanel(CPlugInWindow::EPanel::Lfos); }
};

// Looks at direct children and does not descend into panels. wxWidgets keeps children in creation
// order, which lets a caller find newly built links behind the ones counted before.
std::vector<CGuiHyperlink*> LinksIn(wxWindow* window)
{
    std::vector<CGuiHyperlink*> links;
    for (wxWindow* child : window->GetChildren())
        if (auto* link = dynamic_cast<CGuiHyperlink*>(child))
            links.push_back(link);
    return links;
}
} // namespace

TEST_F(CGuiHyperlinkTest, EitherButtonOpensTheLinksAddressAndOnlyRealLinksOpenAnything)
{
    auto* product = new CGuiHyperlink(Panel(), CGuiHyperlinkMgr::kProductLink, "/lfos", wxPoint(0, 0),
                                      wxSize(60, 16), "LFO", 1, 5, 16);
    auto* none =
        new CGuiHyperlink(Panel(), CGuiHyperlinkMgr::kNoLink, "/lfos", wxPoint(0, 20), "VirmolSmall");
    auto* mail = new CGuiHyperlink(Panel(), CGuiHyperlinkMgr::kMailLink, "", wxPoint(0, 50), wxSize(60, 16),
                                   "Mail", 0, 5, 16);
    Press(product, wxEVT_LEFT_DOWN);
    Press(product, wxEVT_RIGHT_DOWN);
    Press(product, wxEVT_MIDDLE_DOWN);
    Press(none, wxEVT_LEFT_DOWN);
    Press(none, wxEVT_RIGHT_DOWN);
    Press(mail, wxEVT_LEFT_DOWN);
    EXPECT_EQ(m_launched,
              (Urls{Page("/lfos"), Page("/lfos"), "mailto:feedback@example.org?Subject=Feedback"}));
    EXPECT_EQ(none->GetSize(), wxSize(60, 20)); // the bitmap's size
    EXPECT_FALSE(none->GetCursor().IsOk());
    EXPECT_TRUE(product->GetCursor().IsOk());
}

TEST_F(CGuiHyperlinkTest, AModulesTitleRowsBecomeLinksToItsHelpPage)
{
    // The rows differ in y and in kind: 13, 14 and 15 give links 60, 90 and 100 pixels wide. With
    // the origin (5, 5) passed to CreateControls, they land at (15, 25), (15, 45) and (15, 65).
    const CLayoutRow layout[] = {
        {1, 10, 20, 13, 0.0f}, {1, 10, 40, 14, 0.0f}, {1, 10, 60, 15, 0.0f}, LAYOUT_END_LISTED};
    CParamContainer module(m_plugIn.get(), -1, "Chorus", layout);
    module.SetHelpLink(CGuiHyperlinkMgr::kProductLink, "/effects/chorus");
    CGuiWindow* panel = Main()->GetPanel(CPlugInWindow::EPanel::Effects);
    const size_t before = LinksIn(panel).size();
    module.CreateControls(panel, 5, 5);
    const std::vector<CGuiHyperlink*> links = LinksIn(panel);
    ASSERT_EQ(links.size(), before + 3);
    const wxSize sizes[] = {{60, 20}, {90, 20}, {100, 20}};
    for (int i = 0; i < 3; ++i)
    {
        CGuiHyperlink* link = links[before + i];
        EXPECT_EQ(link->GetPosition(), wxPoint(15, 25 + 20 * i));
        EXPECT_EQ(link->GetSize(), sizes[i]);
        EXPECT_EQ(link->GetTarget(), Page("/effects/chorus"));
    }
}

TEST_F(CGuiHyperlinkTest, TheMailButtonMailsTheFeedbackMailboxWithTheVersionAsSubject)
{
    // An address other than the expected one is set in the link manager to show that the mail
    // button does not take its recipient from there.
    m_plugIn->GetHyperlinkMgr()->SetMailAddress("elsewhere@example.org");
    Command(CPlugInWindow::kFeedbackMailCommand);
    EXPECT_EQ(m_launched, Urls{"mailto:feedback@example.org?subject=Virmol%201.11"});
    // The last two digits of the version are the part after the dot and keep their zeros: 111
    // reads 1.11, 100 reads 1.00.
    EXPECT_EQ(CPlugInWindow::FeedbackSubject("Virmol", 111), "Virmol 1.11");
    EXPECT_EQ(CPlugInWindow::FeedbackSubject("Virmol", 100), "Virmol 1.00");
}

TEST_F(CGuiHyperlinkTest, TheLogoOpensTheProductsOverview)
{
    const std::vector<CGuiHyperlink*> links = LinksIn(Main());
    // Links inside the panels are not counted, as LinksIn stays on the main window's own children;
    // the check also guards links[0].
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->GetPosition(), wxPoint(678, 5));
    EXPECT_EQ(links[0]->GetSize(), wxSize(182, 62));
    Press(links[0], wxEVT_LEFT_DOWN);
    EXPECT_EQ(m_launched, Urls{Page("/overview")});
}
