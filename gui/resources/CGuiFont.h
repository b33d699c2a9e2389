#pragma once
// One of the editor's two fonts with the offset its face needs: every text is drawn offset by it, aligned in
// a rectangle by flags (kLeft, kRight, kTop; centred in a direction without its flag). A text aligned to a
// side keeps one pixel from it: the anti-aliased edge of a glyph such as "V" on the very first column runs
// into whatever borders the control (a window's frame) and reads as cut.
//
// The controls' sizes were made for small bitmap fonts; a few texts are wider in a TrueType face than the
// control that shows them (a cutoff in a 20-pixel gauge). Such a text is fitted to its rectangle's width
// instead of being cut: drawn a point smaller, and when that is still too wide, in that size narrowed to
// the width.
//
// Owned by the font manager. GUI thread only.

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <cstddef>
#include <string>
#include <unordered_map>

class wxDC;

class CGuiFont
{
public:
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kTop = 4;
    // Pixels between a text aligned left or right and that side.
    static constexpr int kSideInset = 1;

    // How a text is drawn in a given width.
    struct Fit
    {
        bool smaller = false; // a point smaller than the font
        double narrowing = 1; // horizontal scale below 1 when even the smaller size is too wide
        wxSize size;          // the drawn size
    };

    CGuiFont(const wxFont& font, const wxPoint& offset);

    const wxFont& GetFont() const { return m_font; }
    const wxFont& GetSmallerFont() const { return m_smallerFont; }
    const wxPoint& GetOffset() const { return m_offset; }

    // Where text of textSize starts in rectangle: right (kRight), left (kLeft) or centred; top (kTop) or
    // centred; plus the offset.
    wxPoint PlaceText(const wxSize& textSize, const wxRect& rectangle, int flags) const;
    // Draws text in this font with the device context's text colour (transparently where it is fitted),
    // fitted to the rectangle's width.
    void DrawText(wxDC& dc, const wxString& text, const wxRect& rectangle, int flags) const;
    // How DrawText draws text in a rectangle width pixels wide with flags.
    Fit FitText(wxDC& dc, const wxString& text, int width, int flags = 0) const;

private:
    // The extent of each text drawn so far: measuring is a third of drawing a control's text, and the
    // editor's controls show few distinct texts. Cleared when it grows past kMaxMeasuredTexts.
    using Extents = std::unordered_map<std::string, wxSize>;
    static wxSize MeasureText(wxDC& dc, const wxFont& font, Extents& extents, const wxString& text);
    static constexpr std::size_t kMaxMeasuredTexts = 4096;
    // A narrowed text in colour, kept until kMaxNarrowedTexts are kept: the few texts that need it are
    // drawn again at every repaint of their control.
    const wxBitmap& NarrowedText(const wxString& text, const wxSize& natural, int width,
                                 const wxColour& colour) const;
    static constexpr std::size_t kMaxNarrowedTexts = 256;

    wxFont m_font;
    wxFont m_smallerFont;
    wxPoint m_offset;
    mutable Extents m_extents;
    mutable Extents m_smallerExtents;
    mutable std::unordered_map<std::string, wxBitmap> m_narrowedTexts;
};
