/*
 * Turns text into filled rectangles on a canvas, using glyphs stored as strings of ink and blank
 * cells. Each font is one shared object that pairs a glyph table with its cell size and space
 * width. Draw looks up each character, paints its ink cells at the requested scale and moves right
 * by Advance; MeasureWidth sums the same advances, which is what lets DrawCentred place the text
 * before drawing it.
 */
#include "tools/resgen/vmPixelFont.h"

#include <cctype>

namespace
{
// clang-format off
const vmPixelFont::Glyph kRegularGlyphs[] = {
    {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
    {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
    {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
    {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
    {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
    {'M', "#...###.###.#.##.#.##...##...##...#"}, {'N', "#...##...###..##.#.##..###...##...#"},
    {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
    {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
    {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
    {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
    {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
    {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
    {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
    {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
    {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
    {'+', ".......#....#..#####..#....#......."}, {'-', "...............#####..............."},
    {'.', "..........................##...##.."},
};

// Each string must hold exactly 15 cells, three per row for five rows, because Draw indexes it by
// the font's width and height without checking its length.
const vmPixelFont::Glyph kMicroGlyphs[] = {
    {'0', "####.##.##.####"}, {'1', ".#.##..#..#.###"}, {'2', "##...#.#.#..###"},
    {'A', ".#.#.#####.##.#"},              {'C', ".###..#..#...##"}, {'I', "###.#..#..#.###"},
    {'M', "#.#####.##.##.#"},              {'N', "##.#.##.##.##.#"}, {'S', ".###...#...###."},
    {'V', "#.##.##.##.#.#."}, {'X', "#.##.#.#.#.##.#"}, {'+', "....#.###.#...."},
};
// clang-format on
} // namespace

// Only the pointer to the glyph table is kept, so the table must outlive the font; the static
// arrays above do.
vmPixelFont::vmPixelFont(int width, int height, int spaceAdvance, const Glyph* pGlyphs, int glyphCount)
    : m_width(width), m_height(height), m_spaceAdvance(spaceAdvance), m_pGlyphs(pGlyphs),
      m_glyphCount(glyphCount)
{
}

const vmPixelFont& vmPixelFont::Regular()
{
    static const vmPixelFont font(5, 7, 3, kRegularGlyphs, sizeof kRegularGlyphs / sizeof kRegularGlyphs[0]);
    return font;
}

const vmPixelFont& vmPixelFont::Micro()
{
    static const vmPixelFont font(3, 5, 2, kMicroGlyphs, sizeof kMicroGlyphs / sizeof kMicroGlyphs[0]);
    return font;
}

// Lower-case letters find the capital glyphs. The cast to unsigned char is needed because toupper
// is undefined for negative char values other than EOF.
const char* vmPixelFont::FindRows(char character) const
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    for (int i = 0; i < m_glyphCount; ++i)
        if (m_pGlyphs[i].character == upper)
            return m_pGlyphs[i].rows;
    return nullptr;
}

int vmPixelFont::Advance(char character) const
{
    // The extra column is the gap between letters. A character without a glyph takes a full cell
    // too.
    return character == ' ' ? m_spaceAdvance : m_width + 1;
}

int vmPixelFont::MeasureWidth(const std::string& text, int sx) const
{
    int width = 0;
    for (char c : text)
        width += Advance(c);
    // Removes the gap after the last character before scaling: "AB" in the regular font is 6 + 6 -
    // 1 = 11 columns, or 22 pixels at sx = 2.
    return text.empty() ? 0 : (width - 1) * sx;
}

void vmPixelFont::Draw(vmPixelCanvas& canvas, const std::string& text, int x, int y, const vmRgb& colour,
                       int sx, int sy) const
{
    for (char c : text)
    {
        if (const char* rows = FindRows(c))
        {
            for (int row = 0; row < m_height; ++row)
                for (int column = 0; column < m_width; ++column)
                    if (rows[row * m_width + column] == '#')
                        canvas.FillRect(x + column * sx, y + row * sy, sx, sy, colour);
        }
        // Moves on even when no glyph was found, which keeps Draw in step with MeasureWidth.
        x += Advance(c) * sx;
    }
}

void vmPixelFont::DrawCentred(vmPixelCanvas& canvas, const std::string& text, int x, int y, int width,
                              int height, const vmRgb& colour, int sx, int sy) const
{
    // A text larger than the box gets a negative offset and sticks out on both sides, since only
    // the canvas edges clip it.
    Draw(canvas, text, x + (width - MeasureWidth(text, sx)) / 2, y + (height - m_height * sy) / 2, colour, sx,
         sy);
}
