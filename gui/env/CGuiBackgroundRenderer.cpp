#include "gui/env/CGuiBackgroundRenderer.h"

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
    // The first row's colour all over, then every other row in the second: half the fills of drawing each
    // row (every control paints its piece of the background, so this is much of a repaint). One-pixel
    // rectangles rather than lines: a line's ends are antialiased and would tint the first column.
    const bool firstRowEven = offset.y % 2 == 0;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(firstRowEven ? m_colourA : m_colourB));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBrush(wxBrush(firstRowEven ? m_colourB : m_colourA));
    for (int row = 1; row < size.y; row += 2)
        dc.DrawRectangle(0, row, size.x, 1);
}

void CGuiBackgroundRendererLines::OnColourChanged(int index, const wxColour& colour)
{
    if (index == m_indexA)
        m_colourA = colour;
    if (index == m_indexB)
        m_colourB = colour;
    Notify(kRepaintEvent, 0, this);
}
