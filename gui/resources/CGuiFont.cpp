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
    const wxSize textSize = dc.GetTextExtent(text);
    dc.DrawText(text, PlaceText(textSize, rectangle, flags));
}
