// The help pages as a user meets them: every link of every window of the editor opens a page the editor
// installed, every link of every page leads to an installed page (and to an anchor there, where it names
// one), no page reaches outside the help folder, and every page can be reached from the contents page. The
// pages the editor carries are those of the source tree's help folder, which the run command installs too.

#include "engine/instance/CGuiHyperlinkMgr.h"
#include "gui/EveryWindowSupport.h"
#include "gui/links/CGuiHyperlink.h"
#include "gui/resources/GuiResourceTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace
{
namespace fs = std::filesystem;

constexpr const char* kFileScheme = "file://";

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path a file address names: the scheme taken off, percent escapes decoded.
std::string PathOfFileUrl(const std::string& url)
{
    std::string path;
    for (std::size_t i = std::string(kFileScheme).size(); i < url.size(); ++i)
    {
        if (url[i] == '%' && i + 2 < url.size())
        {
            path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            path += url[i];
    }
    return path;
}

// The embedded pages by their paths in the help folder.
std::map<std::string, std::string> EmbeddedPages()
{
    std::map<std::string, std::string> pages;
    const HelpPageTable table = GetHelpPageTable();
    for (int i = 0; i < table.count; ++i)
        pages[table.pEntries[i].path] =
            std::string(reinterpret_cast<const char*>(table.pEntries[i].pData), table.pEntries[i].size);
    return pages;
}

// Every href and src attribute of a page (the pages write them in lower case, double-quoted).
std::vector<std::string> LinksOf(const std::string& page)
{
    std::vector<std::string> links;
    for (const char* attribute : {"href=\"", "src=\""})
        for (std::size_t at = page.find(attribute); at != std::string::npos; at = page.find(attribute, at))
        {
            at += std::strlen(attribute);
            links.push_back(page.substr(at, page.find('"', at) - at));
        }
    return links;
}

bool HasAnchor(const std::string& page, const std::string& anchor)
{
    return page.find("id=\"" + anchor + "\"") != std::string::npos;
}

class HelpPagesTest : public guitest::EveryWindowTest
{
protected:
    const std::string m_folder = CGuiHyperlinkMgr::GetHelpDirectory();
};
} // namespace

TEST_F(HelpPagesTest, EveryLinkOfEveryWindowOpensAnInstalledPage)
{
    ASSERT_FALSE(m_folder.empty());
    std::set<std::string> opened;
    VisitEveryWindow(
        [&](wxWindow* window)
        {
            guitest::ForEachDescendant(window,
                                       [&](wxWindow* control)
                                       {
                                           auto* link = dynamic_cast<CGuiHyperlink*>(control);
                                           if (link == nullptr ||
                                               link->GetKind() == CGuiHyperlinkMgr::kNoLink)
                                               return;
                                           const std::string target = link->GetTarget();
                                           SCOPED_TRACE(link->GetText() + " " + link->GetPath());
                                           ASSERT_EQ(target.rfind(kFileScheme, 0), 0u) << target;
                                           const std::string path = PathOfFileUrl(target);
                                           EXPECT_TRUE(fs::is_regular_file(path)) << target;
                                           opened.insert(fs::relative(path, m_folder).string());
                                       });
        });
    // Every module and window of the editor has its page: the product, its windows and every effect.
    for (const char* page :
         {"index.html", "overview.html", "presets.html", "global-parameters.html", "oscillators.html",
          "filters.html", "adsrs.html", "lfos.html", "envelopes.html", "mini-sequencers.html",
          "wave-shapers.html", "custom-waves.html", "effects/effects-bank.html", "effects/kadeechoe.html",
          "effects/kadephaser.html", "effects/kadechorus.html", "effects/kadefilter.html",
          "effects/kadeformant.html", "effects/kadeverb.html"})
        EXPECT_EQ(opened.count(page), 1u) << page << " is opened by no link";
}

TEST_F(HelpPagesTest, EveryLinkOfEveryPageLeadsToAnInstalledPageAndEveryPageIsReachable)
{
    const std::map<std::string, std::string> pages = EmbeddedPages();
    ASSERT_GT(pages.size(), 20u);
    std::map<std::string, std::set<std::string>> linked; // page -> pages it links to
    for (const auto& [path, bytes] : pages)
    {
        SCOPED_TRACE(path);
        // Installed as carried.
        EXPECT_EQ(ReadText(fs::path(m_folder) / path), bytes);
        if (fs::path(path).extension() != ".html")
            continue;
        for (const std::string& link : LinksOf(bytes))
        {
            SCOPED_TRACE(link);
            ASSERT_EQ(link.find(':'), std::string::npos) << "reaches outside the help folder";
            const std::size_t hash = link.find('#');
            const std::string file = link.substr(0, hash);
            const std::string target =
                file.empty() ? path : (fs::path(path).parent_path() / file).lexically_normal().string();
            ASSERT_EQ(pages.count(target), 1u) << "no such page " << target;
            linked[path].insert(target);
            if (hash != std::string::npos)
            {
                EXPECT_TRUE(HasAnchor(pages.at(target), link.substr(hash + 1))) << "no such anchor";
            }
        }
    }
    // From the contents page, every page (and the style sheet) is a few links away.
    std::set<std::string> reached{"index.html"};
    std::vector<std::string> open{"index.html"};
    while (!open.empty())
    {
        const std::string page = open.back();
        open.pop_back();
        for (const std::string& next : linked[page])
            if (reached.insert(next).second)
                open.push_back(next);
    }
    for (const auto& entry : pages)
        EXPECT_EQ(reached.count(entry.first), 1u) << entry.first << " cannot be reached from index.html";
}

// The editor carries exactly the source tree's help folder, which the run command copies: both install the
// same pages.
TEST(HelpPagesSource, TheEditorCarriesTheHelpFolderOfTheSourceTree)
{
    const std::map<std::string, std::string> pages = EmbeddedPages();
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(VIRMOL_HELP_SOURCE_DIR))
    {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string path = fs::relative(entry.path(), VIRMOL_HELP_SOURCE_DIR).string();
        ASSERT_EQ(pages.count(path), 1u) << path << " is not carried";
        EXPECT_EQ(pages.at(path), ReadText(entry.path())) << path;
    }
    EXPECT_EQ(files, pages.size());
}
