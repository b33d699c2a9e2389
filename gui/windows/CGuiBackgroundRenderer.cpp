/*
 * Fills window backgrounds, the base renderer in plain white and the line renderer in one-pixel
 * rows of two alternating colours. The line renderer paints from its own copies of the two table
 * colours; a colour change updates the copies first and then notifies the listeners, which
 * repaint.
 */
#include "gui/windows/CGuiBackgroundRenderer.h"

#include "gui/palette/CGuiColorTable.h"

#include <wx/dc.h>

void CGuiBackgroundRenderer::Paint(wxDC& dc, const wxPoint& /*position*/, const wxSize& size,
                                   const wxPoint& /*offset*/)
{
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
}

CGuiBackgroundRendererLines::CGuiBackgroundRendererLines(CGuiColorTable* pTable, int indexA, int indexB)
    : CGuiColorUser(pTable, ColourBit(indexA) | ColourBit(indexB)), m_indexA(indexA), m_indexB(indexB),
      m_colourA(pTable->GetColour(indexA)), m_colourB(pTable->GetColour(indexB))
{
}

void CGuiBackgroundRendererLines::Paint(wxDC& dc, const wxPoint& /*position*/, const wxSize& size,
                                        const wxPoint& offset)
{
    // One-pixel rectangles rather than lines: a line's ends are antialiased and would tint the first column.
    const wxBrush evenBrush(m_colourA);
    const wxBrush oddBrush(m_colourB);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int row = 0; row < size.y; ++row)
    {
        // Adding the offset keeps nested windows in step: at offset.y 3, row 0 gives 3 % 2 = 1 and
        // takes colour B.
        dc.SetBrush((row + offset.y) % 2 == 0 ? evenBrush : oddBrush);
        dc.DrawRectangle(0, row, size.x, 1);
    }
}

void CGuiBackgroundRendererLines::OnColourChanged(int index, const wxColour& colour)
{
    // Two separate tests, because both rows may use the same index.
    if (index == m_indexA)
        m_colourA = colour;
    if (index == m_indexB)
        m_colourB = colour;
    Notify(kRepaintEvent, 0, this);
}
