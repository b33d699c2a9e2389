#pragma once
// One of the editor's two fonts with the offset its face needs: every text is drawn offset by it, aligned in
// a rectangle by flags (kLeft, kRight, kTop; centred in a direction without its flag).
//
// Owned by the font manager. GUI thread only.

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

    CGuiFont(const wxFont& font, const wxPoint& offset) : m_font(font), m_offset(offset) {}

    const wxFont& GetFont() const { return m_font; }
    const wxPoint& GetOffset() const { return m_offset; }

    // Where text of textSize starts in rectangle: right (kRight), left (kLeft) or centred; top (kTop) or
    // centred; plus the offset.
    wxPoint PlaceText(const wxSize& textSize, const wxRect& rectangle, int flags) const;
    // Draws text in this font with the device context's text colour and background mode.
    void DrawText(wxDC& dc, const wxString& text, const wxRect& rectangle, int flags) const;

private:
    // The extent of each text drawn so far: measuring is a third of drawing a control's text, and the
    // editor's controls show few distinct texts. Cleared when it grows past kMaxMeasuredTexts.
    wxSize MeasureText(wxDC& dc, const wxString& text) const;
    static constexpr std::size_t kMaxMeasuredTexts = 4096;

    wxFont m_font;
    wxPoint m_offset;
    mutable std::unordered_map<std::string, wxSize> m_textExtents;
};
