/*
 * Compares the editor and plug-in resource tables with lists written out here, entry by entry and
 * in the same order. CheckTable reads header fields straight from the bytes, through Le for
 * bitmaps and Be for fonts, then decodes each bitmap to check its pixel size and that no frame is
 * blank. The remaining tests cover the licence text, the lookup by name and the comparison of
 * types.
 */
#include "gui/resources/GuiResourceTables.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstring>
#include <string>

namespace
{
// Describes one entry. Its place in the list matters too, since CheckTable pairs the list with the
// table by index, so an entry added to a table has to be added here at the same position.
struct Expected
{
    const char* name;
    const char* type;
    int width; // bitmaps only
    // Height of the whole strip, not of one frame: the 154 rows of ModulButtonMode hold 7 frames
    // of 22.
    int height;
    int bitsPerPixel;
    int frames;
};

// What the editor's code relies on: names, types, pixel sizes, depths and frame layouts.
const Expected kEditorEntries[] = {
    {"ModulButtonInvert", "BMP", 6, 12, 24, 2},
    {"ModulButtonMode", "BMP", 14, 154, 24, 7},
    {"ModulButtonPlusMinus", "BMP", 9, 27, 24, 3},
    {"Virmol Large", "FON", 0, 0, 0, 0},
    {"Virmol Small", "FON", 0, 0, 0, 0},
    {"KadeChorus", "BMP", 78, 17, 24, 1},
    {"KadeVerb", "BMP", 60, 17, 24, 1},
    {"OrvelKadeLogo", "BMP", 105, 100, 24, 1},
    {"KadePhaser", "BMP", 79, 17, 24, 1},
    {"KadeEchoe", "BMP", 67, 17, 24, 1},
    {"KadeFilter", "BMP", 64, 17, 24, 1},
    {"KadeFormant", "BMP", 84, 17, 24, 1},
    {"ButtonCopy", "BMP", 17, 17, 24, 1},
    {"ButtonInfo", "BMP", 80, 15, 24, 1},
    {"ButtonKeyboard", "BMP", 80, 15, 24, 1},
    {"ButtonPaste", "BMP", 17, 17, 24, 1},
    {"ButtonRead", "BMP", 17, 17, 24, 1},
    {"ButtonWrite", "BMP", 17, 17, 24, 1},
    {"ButtonNext", "BMP", 7, 11, 24, 1},
    {"ButtonPrev", "BMP", 7, 11, 24, 1},
    {"ButtonSwitchOn", "BMP", 11, 22, 24, 2},
    {"ButtonRecord", "BMP", 17, 34, 4, 2},
};

const Expected kPlugInEntries[] = {
    {"VirmolSmall", "BMP", 60, 20, 24, 1},      {"ButtonEnvelopes", "BMP", 80, 15, 24, 1},
    {"ButtonParams", "BMP", 80, 15, 24, 1},     {"ButtonWaveLab", "BMP", 80, 15, 24, 1},
    {"ButtonRandom", "BMP", 17, 17, 24, 1},     {"ButtonSequencer", "BMP", 80, 15, 24, 1},
    {"ButtonShapers", "BMP", 80, 15, 24, 1},    {"VirmolNorm", "BMP", 182, 62, 24, 1},
    {"ButtonShowMidiId", "BMP", 15, 15, 8, 1},  {"OrvelKadeIcon", "BMP", 16, 16, 24, 1},
    {"ButtonEmailSmall", "BMP", 15, 15, 24, 1},
};

// Reads the little-endian numbers of BMP headers. It starts at the last byte, the most
// significant, so the bytes 1A 02 give 0x021A, or 538. Going byte by byte spares p any alignment;
// more than four bytes would overflow the result.
std::uint32_t Le(const std::uint8_t* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// Reads the big-endian numbers of TrueType files, first byte most significant: 01 02 gives 0x0102,
// or 258.
std::uint32_t Be(const std::uint8_t* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// The Windows English family name (name id 1) of a TrueType file, read here independently of the generator.
std::string TrueTypeFamily(const BinaryResourceEntry& entry)
{
    const std::uint8_t* font = entry.pData;
    const std::uint32_t tables = Be(font + 4, 2);
    for (std::uint32_t t = 0; t < tables; ++t)
    {
        // The 16-byte table records follow a 12-byte header; the tag comes first in each, and the
        // table's offset from the start of the file is at byte 8.
        const std::uint8_t* dir = font + 12 + 16 * t;
        if (std::memcmp(dir, "name", 4) != 0)
            continue;
        const std::uint8_t* name = font + Be(dir + 8, 4);
        // The strings have an offset of their own, counted from the start of the name table and
        // not of the file.
        const std::uint8_t* storage = name + Be(name + 4, 2);
        for (std::uint32_t r = 0; r < Be(name + 2, 2); ++r)
        {
            const std::uint8_t* rec = name + 6 + 12 * r;
            // Platform 3 is Windows and 0x409 is US English. Records for other platforms are
            // passed over, as their strings may be encoded differently.
            if (Be(rec, 2) == 3 && Be(rec + 4, 2) == 0x409 && Be(rec + 6, 2) == 1)
            {
                std::string family;
                // The text is UTF-16 with the high byte first, so the odd bytes alone spell an
                // ASCII name: the 24 bytes of "Virmol Small" are read at 1, 3 and so on up to 23.
                for (std::uint32_t i = 1; i < Be(rec + 8, 2); i += 2)
                    family += static_cast<char>(storage[Be(rec + 10, 2) + i]);
                return family;
            }
        }
    }
    // Without a matching record the empty answer fails the comparison with the expected face name.
    return "";
}

// Each frame shows something: at least one pixel that is not the mask colour.
void ExpectEveryFrameDrawn(const wxImage& image, const Expected& e)
{
    const int frameHeight = e.height / e.frames;
    for (int frame = 0; frame < e.frames; ++frame)
    {
        bool drawn = false;
        // Frame 1 of ButtonRecord, for instance, covers rows 17 to 33. Both loops end at the first
        // pixel that is not white.
        for (int y = frame * frameHeight; y < (frame + 1) * frameHeight && !drawn; ++y)
            for (int x = 0; x < e.width && !drawn; ++x)
                drawn =
                    image.GetRed(x, y) != 255 || image.GetGreen(x, y) != 255 || image.GetBlue(x, y) != 255;
        EXPECT_TRUE(drawn) << e.name << " frame " << frame << " is empty";
    }
}

void CheckTable(const BinaryResourceTable& table, const Expected* pExpected, int expectedCount)
{
    // Fatal, because the loop below reads expectedCount entries from the table.
    ASSERT_EQ(table.count, expectedCount);
    for (int i = 0; i < expectedCount; ++i)
    {
        const Expected& e = pExpected[i];
        const BinaryResourceEntry& entry = table.pEntries[i];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(entry.name, e.name);
        EXPECT_TRUE(HasResourceType(entry, e.type));
        EXPECT_EQ(entry.reserved, 0u);
        // The usual BMP headers take 14 + 40 = 54 bytes, so the fields read below lie within the
        // data.
        ASSERT_GT(entry.size, 54u);
        if (std::strcmp(e.type, "FON") == 0)
        {
            EXPECT_EQ(Be(entry.pData, 4), 0x00010000u) << "a TrueType file";
            EXPECT_EQ(TrueTypeFamily(entry), e.name) << "the face the editor asks for by name";
            // Font rows have 0 frames, so going on to the bitmap checks would divide by zero.
            continue;
        }
        EXPECT_EQ(std::memcmp(entry.pData, "BM", 2), 0);
        EXPECT_EQ(Le(entry.pData + 2, 4), entry.size) << "the file's own size field";
        // The depth is taken from the header, because a decoded wxImage has 24 bits per pixel even
        // for the 4-bit ButtonRecord.
        EXPECT_EQ(Le(entry.pData + 28, 2), static_cast<std::uint32_t>(e.bitsPerPixel));
        wxMemoryInputStream stream(entry.pData, entry.size);
        wxImage image(stream, wxBITMAP_TYPE_BMP);
        // Fatal, since the pixel reads that follow need a decoded image.
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetWidth(), e.width);
        EXPECT_EQ(image.GetHeight(), e.height);
        EXPECT_EQ(e.height % e.frames, 0) << "frames are stacked and equally tall";
        ExpectEveryFrameDrawn(image, e);
    }
}
} // namespace

TEST(GuiResourceTables, EveryEntryHasItsNameTypeSizeAndFrames)
{
    // A fatal check inside CheckTable ends only that call, so the second table is still examined
    // when the first one fails.
    CheckTable(GetEditorResourceTable(), kEditorEntries, sizeof kEditorEntries / sizeof kEditorEntries[0]);
    CheckTable(GetPlugInResourceTable(), kPlugInEntries, sizeof kPlugInEntries / sizeof kPlugInEntries[0]);
}

TEST(GuiResourceTables, TheFontLicenceTravelsWithTheFonts)
{
    const std::string_view licence = GetFontLicenceText();
    EXPECT_NE(licence.find("Permission is hereby granted"), std::string_view::npos);
    EXPECT_NE(licence.find("Font Software"), std::string_view::npos);
}

TEST(FindBinaryResource, MatchesWholeNamesExactly)
{
    const BinaryResourceTable plugIn = GetPlugInResourceTable();
    const BinaryResourceTable editor = GetEditorResourceTable();
    // Addresses are compared, so the lookup has to answer the table's own entry and not a copy of
    // it.
    EXPECT_EQ(FindBinaryResource(plugIn.pEntries, plugIn.count, "VirmolNorm"), &plugIn.pEntries[7]);
    EXPECT_EQ(FindBinaryResource(editor.pEntries, editor.count, "Virmol Small"), &editor.pEntries[4]);
    // Matching by prefix in either direction would accept VirmolNor or VirmolNormX. ButtonCopy
    // exists, but only in the editor table.
    for (const char* miss : {"virmolNorm", "VirmolNor", "VirmolNormX", "", "ButtonCopy"})
        EXPECT_EQ(FindBinaryResource(plugIn.pEntries, plugIn.count, miss), nullptr) << miss;
    // Fifty characters of which the first ten match an entry: a long name must not be accepted for
    // its beginning.
    const std::string tooLong = std::string("VirmolNorm") + std::string(40, 'x');
    EXPECT_EQ(FindBinaryResource(plugIn.pEntries, plugIn.count, tooLong.c_str()), nullptr);
    // A null table counts as not found even with a count of 3, so the pointer has to be tested
    // before an entry is read.
    EXPECT_EQ(FindBinaryResource(nullptr, 3, "VirmolNorm"), nullptr);
}

TEST(HasResourceType, ComparesAllFourBytes)
{
    const BinaryResourceEntry entry{"x", "BMP", 0, nullptr, 0};
    EXPECT_TRUE(HasResourceType(entry, "BMP"));
    // BM differs from BMP at the third byte, and BMPX only at the fourth, where BMP has its
    // closing zero.
    for (const char* other : {"BM", "BMPX", "bmp", "FON", ""})
        EXPECT_FALSE(HasResourceType(entry, other)) << other;
}
