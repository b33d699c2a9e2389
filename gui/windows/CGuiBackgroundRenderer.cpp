#include "gui/windows/CGuiBackgroundRenderer.h"

#include <wx/dc.h>

void CGuiBackgroundRenderer::Paint(wxDC& dc, const wxPoint& /*position*/, const wxSize& size,
                                   const wxPoint& /*offset*/)
{
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
}

void CGuiBackgroundRendererLines::Paint(wxDC& dc, const wxPoint& /*position*/, const wxSize& size,
                                        const wxPoint& offset)
{
    // One-pixel rectangles rather than lines: a line's ends are antialiased and would tint the first column.
    const wxBrush evenBrush(m_even);
    const wxBrush oddBrush(m_odd);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int row = 0; row < size.y; ++row)
    {
        dc.SetBrush((row + offset.y) % 2 == 0 ? evenBrush : oddBrush);
        dc.DrawRectangle(0, row, size.x, 1);
    }
}

void CGuiBackgroundRendererLines::SetColours(const wxColour& even, const wxColour& odd)
{
    m_even = even;
    m_odd = odd;
    Notify(kRepaintEvent, 0, this);
}
