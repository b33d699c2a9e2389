/*
 * Checks that the font manager puts its font files on disk, that text is then drawn in those
 * faces, and that it is aligned, measured and fitted within its box. A test makes one or more
 * managers, registers the editor table with them and looks at the files, at the log lines the
 * fixture gathers, or at drawn pixels. For pixels, DrawSample draws red text on a black canvas and
 * InkBounds finds the rectangle round it. The drawing tests use a directory each, so their font
 * files stay apart.
 */
#include "gui/GuiTestSupport.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"
#include "gui/resources/GuiResourceTables.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Strong in red and weak in green, so text stays recognisable when anti-aliasing dims it: at half
// strength over black it is about (128, 20, 20).
const wxColour kInk(255, 40, 40);
const char* const kSample = "Virmol 123 Cutoff";

std::string UserDataDirectory(const char* leaf)
{
    // Needs XDG_DATA_HOME to be set, as a std::string cannot be built from null.
    const std::string dir = std::string(std::getenv("XDG_DATA_HOME")) + "/" + leaf;
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return dir;
}

// The name has to be in the editor table, since the result of the lookup is dereferenced directly.
const BinaryResourceEntry& FontEntry(const char* name)
{
    const BinaryResourceTable table = GetEditorResourceTable();
    return *FindBinaryResource(table.pEntries, table.count, name);
}

// Compares the length first, so a file with extra bytes at its end fails although its beginning
// matches. The order of the conditions also keeps a file that did not open from being read.
bool FileHoldsEntry(const std::string& path, const BinaryResourceEntry& entry)
{
    wxFFile file(path, "rb");
    std::vector<std::uint8_t> bytes(entry.size);
    return file.IsOpened() && file.Length() == entry.size &&
           file.Read(bytes.data(), entry.size) == entry.size &&
           std::memcmp(bytes.data(), entry.pData, entry.size) == 0;
}

ino_t Inode(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The text in kInk on black, drawn through font into a 200 x 40 canvas in box with flags.
wxImage DrawSample(const CGuiFont& font, const wxRect& box, int flags, const wxString& text = kSample)
{
    wxBitmap canvas(200, 40, 24);
    {
        // Scoped so that the DC lets go of the canvas before it is converted to an image.
        wxMemoryDC dc(canvas);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetTextForeground(kInk);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        font.DrawText(dc, text, box, flags);
    }
    return canvas.ConvertToImage();
}

// The bounding box of the pixels the text made reddish (anti-aliased edges included).
wxRect InkBounds(const wxImage& image)
{
    // Stays empty when no pixel qualifies, which tells the caller that nothing was drawn.
    wxRect bounds;
    // Red must exceed 60 and green stay below half of it. Full ink passes, as 40 is below 127, and
    // so does an edge at quarter strength, about (64, 10, 10); a fainter (50, 8, 8) is dropped,
    // and so is grey, whose green equals its red.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) > 60 && image.GetGreen(x, y) < image.GetRed(x, y) / 2)
                bounds = bounds.IsEmpty() ? wxRect(x, y, 1, 1) : bounds.Union(wxRect(x, y, 1, 1));
    return bounds;
}

class CGuiFontMgrOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GuiTestHasDisplay()) << "drawing tests need a display (run-with-display.sh)";
    }

    // The log callback holds the fixture's this pointer, so a manager must not outlive the
    // fixture; the tests keep it in a local variable.
    std::unique_ptr<CGuiFontMgr> MakeMgr(const std::string& directory)
    {
        return std::make_unique<CGuiFontMgr>(directory,
                                             [this](const std::string& line) { m_log.push_back(line); });
    }

    // Looks for a part of a line, so the words around it do not matter.
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : m_log)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Gathers the lines of all managers a test makes, so it is cleared by hand when only the next
    // manager's lines should count.
    std::vector<std::string> m_log;
};
} // namespace

TEST_F(CGuiFontMgrOnDisplay, FontFilesAreWrittenOnceAndRewrittenWhenDamaged)
{
    const std::string dir = UserDataDirectory("fonts-once");
    const BinaryResourceTable table = GetEditorResourceTable();
    auto pFirst = MakeMgr(dir);
    pFirst->RegisterBinaryResources(table.pEntries, table.count);
    EXPECT_TRUE(Logged("CGuiFontMgr::RegisterBinaryResource(Virmol Small)"));
    EXPECT_TRUE(Logged("CGuiFontMgr::RegisterBinaryResource(Virmol Large)"));
    // Registering is enough to put the files in place: no GetFont call has come before this check.
    for (const char* name : {"Virmol Small", "Virmol Large"})
        EXPECT_TRUE(FileHoldsEntry(dir + "/" + name + ".FON", FontEntry(name))) << name;
    EXPECT_TRUE(wxFileName::FileExists(dir + "/Virmol Fonts Licence.txt"));
    const std::size_t logged = m_log.size();
    pFirst->RegisterBinaryResources(table);
    EXPECT_EQ(m_log.size(), logged) << "a filled slot ignores a second registration";

    // A second instance finds the files in place and leaves them alone.
    const ino_t small = Inode(dir + "/Virmol Small.FON");
    auto pSecond = MakeMgr(dir);
    pSecond->RegisterBinaryResources(table.pEntries, table.count);
    EXPECT_EQ(Inode(dir + "/Virmol Small.FON"), small);

    // A damaged file (here: cut short by a crash) is replaced by the next instance, which still gets its
    // face.
    ASSERT_EQ(truncate((dir + "/Virmol Small.FON").c_str(), 1000), 0);
    // Drops the lines of the first two managers, so the message looked for below can only come
    // from the third.
    m_log.clear();
    auto pThird = MakeMgr(dir);
    pThird->RegisterBinaryResources(table.pEntries, table.count);
    EXPECT_TRUE(FileHoldsEntry(dir + "/Virmol Small.FON", FontEntry("Virmol Small")));
    EXPECT_TRUE(Logged("replaced a stale or damaged"));
    // A slot that had fallen back would answer Sans Serif here, so the name shows that the
    // restored file is in use.
    EXPECT_EQ(pThird->GetFont(CGuiFontMgr::kSmall)->GetFont().GetFaceName(), "Virmol Small");
}

TEST_F(CGuiFontMgrOnDisplay, TextIsDrawnInTheRegisteredFaceInsideItsBox)
{
    const BinaryResourceTable table = GetEditorResourceTable();
    auto pMgr = MakeMgr(UserDataDirectory("fonts-draw"));
    pMgr->RegisterBinaryResources(table.pEntries, table.count);

    // Leaves 10 columns at each side and 5 rows above and below on the 200 x 40 canvas, so ink
    // that strays a little out of the box is still seen.
    const wxRect box(10, 5, 180, 30);
    for (int slot : {CGuiFontMgr::kSmall, CGuiFontMgr::kLarge})
    {
        SCOPED_TRACE(slot);
        const CGuiFont& font = *pMgr->GetFont(slot);
        const wxImage drawn = DrawSample(font, box, CGuiFont::kLeft | CGuiFont::kTop);
        const wxRect ink = InkBounds(drawn);
        ASSERT_FALSE(ink.IsEmpty()) << "no text drawn";

        // Inside the box the font places the text in: left and top aligned at the box plus the offset.
        wxMemoryDC measure;
        measure.SetFont(font.GetFont());
        const wxSize extent = measure.GetTextExtent(kSample);
        // PlaceText answers the top left corner; with the measured extent it makes the rectangle
        // the ink has to lie in.
        const wxRect expected(font.PlaceText(extent, box, CGuiFont::kLeft | CGuiFont::kTop), extent);
        EXPECT_TRUE(expected.Contains(ink))
            << "ink " << ink.x << "," << ink.y << " " << ink.width << "x" << ink.height << " outside "
            << expected.x << "," << expected.y << " " << expected.width << "x" << expected.height;
        // Containment alone would also hold for a stray dot, so the ink must cover more than half
        // the measured width.
        EXPECT_GT(ink.width, extent.x / 2);

        // Drawn in our face, not a substitute: a face the system lacks renders the same text differently.
        const CGuiFont substitute(
            wxFont(wxFontInfo(font.GetFont().GetPointSize()).FaceName("Virmol No Such Face")),
            font.GetOffset());
        // Point size, offset, box and flags are those of the first drawing, which leaves the face
        // as the only difference.
        const wxImage substituted = DrawSample(substitute, box, CGuiFont::kLeft | CGuiFont::kTop);
        EXPECT_NE(InkBounds(substituted), ink) << "the registered face is not in use";
    }
}

// A font remembers the extents of the texts it measured: each text keeps its own, so right-aligned values of
// different widths end at the same column and a text drawn again lands on the same pixels.
TEST_F(CGuiFontMgrOnDisplay, RightAlignedTextsKeepTheirOwnExtentsWhenDrawnAgain)
{
    const BinaryResourceTable table = GetEditorResourceTable();
    auto pMgr = MakeMgr(UserDataDirectory("fonts-extents"));
    pMgr->RegisterBinaryResources(table.pEntries, table.count);
    const CGuiFont& font = *pMgr->GetFont(CGuiFontMgr::kSmall);
    const wxRect box(10, 5, 180, 30);
    // With right alignment the starting column depends on the width of the text, so an extent
    // taken from another text would shift the drawing.
    const int flags = CGuiFont::kRight | CGuiFont::kTop;

    // Narrow and wide take turns, so each repeat comes just after the other text; a single
    // remembered extent shared by both would show up as moved pixels.
    const wxImage narrowFirst = DrawSample(font, box, flags, "1");
    const wxImage wideFirst = DrawSample(font, box, flags, "100%");
    const wxImage narrowAgain = DrawSample(font, box, flags, "1");
    const wxImage wideAgain = DrawSample(font, box, flags, "100%");
    // wxImage keeps three bytes per pixel. The sizes need no comparison, because DrawSample uses
    // the same canvas size each time.
    const auto same = [](const wxImage& a, const wxImage& b)
    { return std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData()); };
    EXPECT_TRUE(same(narrowFirst, narrowAgain));
    EXPECT_TRUE(same(wideFirst, wideAgain));
    const wxRect narrow = InkBounds(narrowAgain);
    const wxRect wide = InkBounds(wideAgain);
    // The slack of two pixels is for the last glyphs, 1 and %, which need not ink their extents
    // right up to the end.
    EXPECT_NEAR(narrow.GetRight(), wide.GetRight(), 2) << "both end at the box's right";
    EXPECT_LT(wide.x, narrow.x - 10) << "the wide text starts further left";
}

// A text too wide for its box is drawn a point smaller, and when that is still too wide, narrowed to the box
// (a cutoff in a 20-pixel gauge): either way all its ink stays in the box, which the toolkit would cut off.
TEST_F(CGuiFontMgrOnDisplay, ATextTooWideForItsBoxIsDrawnSmallerThenNarrowedIntoIt)
{
    const BinaryResourceTable table = GetEditorResourceTable();
    auto pMgr = MakeMgr(UserDataDirectory("fonts-fit"));
    pMgr->RegisterBinaryResources(table.pEntries, table.count);
    const CGuiFont& font = *pMgr->GetFont(CGuiFontMgr::kSmall);
    const wxString text = "10036Hz";
    wxMemoryDC measure;
    // A box of 1000 pixels leaves the text ample room, so this is its natural width, with no
    // smaller font and no narrowing.
    const int natural = font.FitText(measure, text, 1000).size.x;
    // Measured directly rather than through FitText, which gives an independent second threshold
    // for the cases below.
    measure.SetFont(font.GetSmallerFont());
    const int smaller = measure.GetTextExtent(text).x;
    // Were both widths equal, a box of natural - 1 would already call for narrowing and the second
    // case would be wrong.
    ASSERT_LT(smaller, natural);

    struct Case
    {
        int width;
        bool smaller;
        bool narrowed;
    };
    // Tries each threshold at its exact width and one pixel below, since a text as wide as its box
    // still fits. With widths of, say, 42 and 36, a box of 42 changes nothing, 41 and 36 take the
    // smaller font, and 35 narrows that as well.
    for (const Case& c : {Case{natural, false, false}, Case{natural - 1, true, false},
                          Case{smaller, true, false}, Case{smaller - 1, true, true}, Case{20, true, true}})
    {
        SCOPED_TRACE(c.width);
        const CGuiFont::Fit fit = font.FitText(measure, text, c.width);
        EXPECT_EQ(fit.smaller, c.smaller);
        EXPECT_EQ(fit.narrowing < 1, c.narrowed);
        EXPECT_LE(fit.size.x, c.width);
        const wxRect box(10, 5, c.width, 30);
        // Flags of 0 centre the text, so ink that is too wide would spill over at both sides of
        // the box.
        const wxRect ink = InkBounds(DrawSample(font, box, 0, text));
        EXPECT_TRUE(box.Contains(ink)) << "ink " << ink.x << " to " << ink.GetRight() << " outside " << box.x
                                       << " to " << box.GetRight();
        // Rejects text squeezed far more than needed: a box of 20 must hold more than 15 columns
        // of ink.
        EXPECT_GT(ink.width, c.width * 3 / 4) << "the text fills its box";
    }
}

TEST_F(CGuiFontMgrOnDisplay, WithoutItsFilesASlotAnswersTheFallback)
{
    auto pMgr = MakeMgr("");
    const BinaryResourceTable table = GetEditorResourceTable();
    pMgr->RegisterBinaryResources(table.pEntries, table.count);
    EXPECT_TRUE(Logged("no user data directory"));
    struct Case
    {
        int slot;
        int points;
        wxPoint offset;
    };
    // The fallback still depends on the slot, 6 points for the first and 10 for the second, and
    // has no offset to correct.
    for (const Case& c : {Case{0, 6, wxPoint(0, 0)}, Case{1, 10, wxPoint(0, 0)}})
    {
        const CGuiFont* pFont = pMgr->GetFont(c.slot);
        ASSERT_NE(pFont, nullptr);
        EXPECT_EQ(pFont->GetFont().GetFaceName(), "Sans Serif");
        EXPECT_EQ(pFont->GetFont().GetPointSize(), c.points);
        EXPECT_EQ(pFont->GetOffset(), c.offset);
        EXPECT_EQ(pMgr->GetFont(c.slot), pFont) << "kept, not made again";
    }
    // Just outside the valid slots 0 and 1 the answer is null, not a fallback font.
    EXPECT_EQ(pMgr->GetFont(2), nullptr);
    EXPECT_EQ(pMgr->GetFont(-1), nullptr);
}
