#include "gui/resources/CGuiFont.h"

#include <wx/dc.h>

wxPoint CGuiFont::PlaceText(const wxSize& textSize, const wxRect& rectangle, int flags) const
{
    int x = rectangle.x + m_offset.x;
    if ((flags & kRight) != 0)
        x += rectangle.width - textSize.x;
    else if ((flags & kLeft) == 0)
        x += (rectangle.width - textSize.x) / 2;
    int y = rectangle.y + m_offset.y;
    if ((flags & kTop) == 0)
        y += (rectangle.height - textSize.y) / 2;
    return wxPoint(x, y);
}

void CGuiFont::DrawText(wxDC& dc, const wxString& text, const wxRect& rectangle, int flags) const
{
    dc.SetFont(m_font);
    dc.DrawText(text, PlaceText(MeasureText(dc, text), rectangle, flags));
}

wxSize CGuiFont::MeasureText(wxDC& dc, const wxString& text) const
{
    const std::string key = text.utf8_string();
    const auto found = m_textExtents.find(key);
    if (found != m_textExtents.end())
        return found->second;
    if (m_textExtents.size() >= kMaxMeasuredTexts)
        m_textExtents.clear();
    const wxSize size = dc.GetTextExtent(text);
    m_textExtents.emplace(key, size);
    return size;
}
