#pragma once
// Our own pixel fonts for the bitmaps' lettering (logos, effect titles, mode buttons): a 5 by 7 capital font
// and a 3 by 5 one for the smallest buttons. Characters without a glyph are drawn as blanks.

#include "tools/resgen/vmPixelCanvas.h"

#include <string>

class vmPixelFont
{
public:
    static const vmPixelFont& Regular(); // 5 x 7, capitals, digits, + - . space
    static const vmPixelFont& Micro();   // 3 x 5, digits and the letters of the modulation modes

    int GetGlyphHeight() const { return m_height; }
    // Width in pixels of text drawn with scale (sx, sy), without the trailing gap.
    int MeasureWidth(const std::string& text, int sx = 1) const;
    // Draws text with its top-left corner at (x, y), each font pixel sx by sy canvas pixels.
    void Draw(vmPixelCanvas& canvas, const std::string& text, int x, int y, const vmRgb& colour, int sx = 1,
              int sy = 1) const;
    // Centred horizontally in [x, x + width) and vertically in [y, y + height).
    void DrawCentred(vmPixelCanvas& canvas, const std::string& text, int x, int y, int width, int height,
                     const vmRgb& colour, int sx = 1, int sy = 1) const;

    struct Glyph
    {
        char character;
        const char* rows; // width x height of '#' (ink) and '.' (none), row after row
    };

private:
    vmPixelFont(int width, int height, int spaceAdvance, const Glyph* pGlyphs, int glyphCount);
    const char* FindRows(char character) const;
    int Advance(char character) const;

    int m_width;
    int m_height;
    int m_spaceAdvance;
    const Glyph* m_pGlyphs;
    int m_glyphCount;
};
