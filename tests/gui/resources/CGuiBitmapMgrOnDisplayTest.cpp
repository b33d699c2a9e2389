/*
 * Draws registered bitmaps onto a coloured canvas and reads the pixels back, to check that a name
 * is registered only once, that undecodable bytes give a bitmap that draws nothing, and that white
 * lets the ground show through. The fixture fills one bitmap manager from the editor and plug-in
 * tables before each test. Expected pixels come from decoding the same resource bytes directly
 * with wxImage, apart from the manager, and are then compared with the drawn canvas one by one.
 */
#include "gui/GuiTestSupport.h"
#include "gui/resources/CGuiBitmap.h"
#include "gui/resources/CGuiBitmapMgr.h"
#include "gui/resources/GuiResourceTables.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/mstream.h>

namespace
{
// Differs from the white mask and from the tint used below, so a pixel left undrawn can be told
// from a tinted one and from white painted by mistake.
const wxColour kGround(0, 160, 0);

// Draws with draw onto a canvas of the ground colour and answers the pixels.
template <typename Draw> wxImage DrawOnGround(int width, int height, Draw draw)
{
    wxBitmap canvas(width, height, 24);
    {
        // The inner scope ends the DC, which releases the canvas, before the bitmap is converted;
        // a bitmap should not be read while it is still selected into a DC.
        wxMemoryDC dc(canvas);
        dc.SetBackground(wxBrush(kGround));
        dc.Clear();
        draw(dc);
    }
    return canvas.ConvertToImage();
}

// Gives the reference pixels for a drawing. The name has to be in the editor table, since the
// entry found is dereferenced directly.
wxImage Decode(const char* name)
{
    const BinaryResourceTable table = GetEditorResourceTable();
    const BinaryResourceEntry* pEntry = FindBinaryResource(table.pEntries, table.count, name);
    wxMemoryInputStream stream(pEntry->pData, pEntry->size);
    return wxImage(stream, wxBITMAP_TYPE_BMP);
}

// Only exact white is the mask: a pixel of 255, 255, 254 already counts as ink.
bool IsMaskWhite(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
}

wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

class CGuiBitmapMgrOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing tries to draw
        // without a display.
        ASSERT_TRUE(GuiTestHasDisplay()) << "drawing tests need a display (run-with-display.sh)";
        const BinaryResourceTable editor = GetEditorResourceTable();
        const BinaryResourceTable plugIn = GetPlugInResourceTable();
        m_mgr.RegisterBinaryResources(editor.pEntries, editor.count);
        m_mgr.RegisterBinaryResources(plugIn.pEntries, plugIn.count);
    }

    CGuiBitmapMgr m_mgr;
};
} // namespace

TEST_F(CGuiBitmapMgrOnDisplay, RegistersEveryBitmapOnceAndTheFirstRegistrationWins)
{
    // The editor table has 22 entries, two of them fonts, which leaves 20; the 11 plug-in entries
    // are all bitmaps.
    EXPECT_EQ(m_mgr.GetCount(), 20 + 11) << "the bitmaps of both tables, fonts excluded";
    CGuiBitmap* pCopy = m_mgr.GetBitmap("ButtonCopy");
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetWidth(), 17);

    const BinaryResourceTable editor = GetEditorResourceTable();
    m_mgr.RegisterBinaryResources(editor.pEntries, editor.count);
    const BinaryResourceTable plugIn = GetPlugInResourceTable();
    const BinaryResourceEntry* pLogo = FindBinaryResource(plugIn.pEntries, plugIn.count, "VirmolNorm");
    // Offers other bytes under a name already taken. The logo is 182 pixels wide, so a replaced
    // bitmap would show in the width, and the unchanged pointer shows that one handed out earlier
    // still counts.
    m_mgr.RegisterBinaryResource("ButtonCopy", pLogo->pData, pLogo->size);
    EXPECT_EQ(m_mgr.GetCount(), 31);
    EXPECT_EQ(m_mgr.GetBitmap("ButtonCopy"), pCopy);
    EXPECT_EQ(pCopy->GetWidth(), 17);

    for (const char* unknown : {"", "buttonCopy", "NoSuchBitmap"})
        EXPECT_EQ(m_mgr.GetBitmap(unknown), nullptr) << unknown;
}

TEST_F(CGuiBitmapMgrOnDisplay, UndecodableBytesGiveAnEmptyBitmapThatDrawsNothing)
{
    // Has the BMP signature but only 11 bytes, fewer than the 14 of a BMP file header, so decoding
    // has to fail after a promising start.
    const std::uint8_t junk[] = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    m_mgr.RegisterBinaryResource("Junk", junk, sizeof junk);
    m_mgr.RegisterBinaryResource("Nothing", nullptr, 0);
    m_mgr.RegisterBinaryResource("", junk, sizeof junk);
    EXPECT_EQ(m_mgr.GetBitmap(""), nullptr);
    for (const char* name : {"Junk", "Nothing"})
    {
        CGuiBitmap* pBitmap = m_mgr.GetBitmap(name);
        // A resource that cannot be decoded still takes its name: the caller gets an object whose
        // IsOk is false, not null.
        ASSERT_NE(pBitmap, nullptr) << name;
        EXPECT_FALSE(pBitmap->IsOk());
        const wxImage drawn = DrawOnGround(8, 8, [&](wxDC& dc) { pBitmap->Draw(dc, wxPoint(0, 0)); });
        EXPECT_EQ(PixelAt(drawn, 4, 4), kGround);
    }
}

TEST_F(CGuiBitmapMgrOnDisplay, WhiteIsTransparentPlainAndTintedAndAFrameIsCutBySourcePosition)
{
    struct Case
    {
        const char* name;
        int frameHeight;
        int frame;
        const wxColour* pTint;
    };
    const wxColour tint(200, 20, 180);
    const Case cases[] = {{"ButtonNext", 11, 0, nullptr},
                          {"ButtonNext", 11, 0, &tint},
                          {"ButtonSwitchOn", 11, 1, nullptr},
                          {"ButtonSwitchOn", 11, 0, &tint},
                          {"ModulButtonMode", 22, 5, &tint}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.pTint ? " tinted" : " plain") + " frame " +
                     std::to_string(c.frame));
        CGuiBitmap* pBitmap = m_mgr.GetBitmap(c.name);
        ASSERT_NE(pBitmap, nullptr);
        // Frames are stacked downwards, so frame 5 of ModulButtonMode, at 22 rows each, starts at
        // row 110 of 154.
        const int width = pBitmap->GetWidth(), y0 = c.frame * c.frameHeight;
        const wxImage source = Decode(c.name);
        // The canvas leaves a two-pixel border of ground round the frame, where any spill would
        // show. The size passed has a width of 0, for which the loop below expects the full width
        // of the bitmap.
        const wxImage drawn = DrawOnGround(
            width + 4, c.frameHeight + 4,
            [&](wxDC& dc)
            { pBitmap->Draw(dc, wxPoint(2, 2), wxSize(0, c.frameHeight), wxPoint(0, y0), c.pTint); });
        int inked = 0;
        for (int y = 0; y < c.frameHeight; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The mask is tested first, so white stays transparent under a tint too; the tint
                // then replaces the source colour outright, without blending.
                const wxColour expected = IsMaskWhite(source, x, y0 + y) ? kGround
                                          : c.pTint                      ? *c.pTint
                                                                         : PixelAt(source, x, y0 + y);
                // Counts the pixels that should differ from the ground, so an all-white frame
                // cannot pass by comparing ground with ground.
                inked += expected != kGround;
                ASSERT_EQ(PixelAt(drawn, x + 2, y + 2), expected) << "at " << x << "," << y;
            }
        EXPECT_GT(inked, 0);
        EXPECT_EQ(PixelAt(drawn, 0, 0), kGround) << "nothing outside the destination";
        EXPECT_EQ(PixelAt(drawn, width + 3, c.frameHeight + 3), kGround);
    }
}
