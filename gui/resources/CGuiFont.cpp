/*
 * Draws text so that it fits its rectangle's width. DrawText asks FitText for a size, lets
 * PlaceText turn it into a position, and then draws either with one of the two fonts or from a
 * narrowed bitmap. Measured extents and narrowed bitmaps are cached in mutable members, so even
 * the const methods change shared state.
 */
#include "gui/resources/CGuiFont.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>

namespace
{
wxFont OnePointSmaller(const wxFont& font)
{
    // The size stops at one point, and an invalid font is passed on as it is.
    wxFont smaller(font);
    if (font.IsOk())
        smaller.SetFractionalPointSize(std::max(1.0, font.GetFractionalPointSize() - 1.0));
    return smaller;
}

// The text in white on black: its coverage, anti-aliased as the toolkit draws it.
wxImage TextCoverage(const wxString& text, const wxFont& font, const wxSize& size)
{
    wxBitmap canvas(size.x, size.y, 24);
    {
        // The DC must end before the conversion below, so that the bitmap is no longer selected
        // when its pixels are read.
        wxMemoryDC dc(canvas);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(*wxWHITE);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(text, 0, 0);
    }
    return canvas.ConvertToImage();
}
} // namespace

CGuiFont::CGuiFont(const wxFont& font, const wxPoint& offset)
    : m_font(font), m_smallerFont(OnePointSmaller(font)), m_offset(offset)
{
}

// If both side flags are set, kRight wins. A text 15 wide, aligned right in a rectangle 20 wide at
// x = 0 with no offset, starts at 20 - 15 - 1 = 4.
wxPoint CGuiFont::PlaceText(const wxSize& textSize, const wxRect& rectangle, int flags) const
{
    int x = rectangle.x + m_offset.x;
    if ((flags & kRight) != 0)
        x += rectangle.width - textSize.x - kSideInset;
    else if ((flags & kLeft) != 0)
        x += kSideInset;
    else
        x += (rectangle.width - textSize.x) / 2;
    int y = rectangle.y + m_offset.y;
    if ((flags & kTop) == 0)
        y += (rectangle.height - textSize.y) / 2;
    return wxPoint(x, y);
}

// Tries the normal font, then the smaller one, then a horizontal scale. Aligned left in 20 pixels,
// a text has 19 to use; if it measures 24 and then 22, narrowing is 19 / 22, about 0.86, and the
// reported width is 19. With no width left, it stays at the smaller size unscaled.
CGuiFont::Fit CGuiFont::FitText(wxDC& dc, const wxString& text, int width, int flags) const
{
    if ((flags & (kLeft | kRight)) != 0)
        width -= kSideInset;
    Fit fit;
    fit.size = MeasureText(dc, m_font, m_extents, text);
    if (fit.size.x <= width)
        return fit;
    fit.smaller = true;
    fit.size = MeasureText(dc, m_smallerFont, m_smallerExtents, text);
    if (fit.size.x > width && width > 0)
    {
        fit.narrowing = static_cast<double>(width) / fit.size.x;
        fit.size.x = width;
    }
    return fit;
}

void CGuiFont::DrawText(wxDC& dc, const wxString& text, const wxRect& rectangle, int flags) const
{
    const Fit fit = FitText(dc, text, rectangle.width, flags);
    const wxPoint at = PlaceText(fit.size, rectangle, flags);
    if (fit.narrowing < 1)
    {
        // The fit holds the narrowed width, so the natural size is fetched again, normally from
        // the cache FitText has just filled.
        const wxSize natural = MeasureText(dc, m_smallerFont, m_smallerExtents, text);
        dc.DrawBitmap(NarrowedText(text, natural, fit.size.x, dc.GetTextForeground()), at, true);
        return;
    }
    // Set explicitly, because measuring leaves another font selected, or selects none when the
    // extent was cached.
    dc.SetFont(fit.smaller ? m_smallerFont : m_font);
    dc.DrawText(text, at);
}

// The key is the text alone, so each font needs its own cache; mixing them would return extents of
// the wrong size.
wxSize CGuiFont::MeasureText(wxDC& dc, const wxFont& font, Extents& extents, const wxString& text)
{
    const std::string key = text.utf8_string();
    const auto found = extents.find(key);
    if (found != extents.end())
        return found->second;
    if (extents.size() >= kMaxMeasuredTexts)
        extents.clear();
    dc.SetFont(font);
    const wxSize size = dc.GetTextExtent(text);
    extents.emplace(key, size);
    return size;
}

// The reference points into the cache and holds until a later call clears it, so use it before
// asking for another text.
const wxBitmap& CGuiFont::NarrowedText(const wxString& text, const wxSize& natural, int width,
                                       const wxColour& colour) const
{
    // Width and colour are part of the key because both are baked into the bitmap.
    const std::string key = text.utf8_string() + '\n' + std::to_string(width) + '\n' +
                            colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
    const auto found = m_narrowedTexts.find(key);
    if (found != m_narrowedTexts.end())
        return found->second;
    if (m_narrowedTexts.size() >= kMaxNarrowedTexts)
        m_narrowedTexts.clear();
    // Scaled as coverage, so that each narrowed column carries the ink of the columns it replaces, and then
    // laid over whatever lies below as the text's colour with that coverage.
    wxImage coverage = TextCoverage(text, m_smallerFont, natural);
    coverage.Rescale(width, natural.y, wxIMAGE_QUALITY_BOX_AVERAGE);
    wxImage ink(width, natural.y);
    ink.InitAlpha();
    for (int y = 0; y < natural.y; ++y)
        for (int x = 0; x < width; ++x)
        {
            // White on black makes a channel's value the coverage: 255 is full ink, 0 leaves the
            // background untouched.
            ink.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
            ink.SetAlpha(x, y, coverage.GetGreen(x, y));
        }
    return m_narrowedTexts.emplace(key, wxBitmap(ink)).first->second;
}
