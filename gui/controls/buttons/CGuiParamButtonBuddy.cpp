/*
 * Paints a wedge whose colour follows the bound parameter and whose direction follows the client
 * size, built from one-pixel lines computed in plain integers, while clicks are left to the base
 * class.
 */
#include "gui/controls/buttons/CGuiParamButtonBuddy.h"

#include "engine/core/params/CParameter.h"
#include "gui/palette/CGuiColorTable.h"

#include <wx/dc.h>

CGuiParamButtonBuddy::CGuiParamButtonBuddy(CGuiWindow* pWindow, CParameter* pParameter,
                                           const wxPoint& position, const wxSize& size, int id,
                                           vmEventListener* pListener)
    : CGuiParamButton(pWindow, pParameter, position, size, wxString(), id, pListener)
{
}

CGuiParamButtonBuddy::Span CGuiParamButtonBuddy::WedgeSpan(int line, int length, int breadth)
{
    // The product is taken before the division so that the last line reaches the middle: with
    // length 4 and breadth 10 the insets are 0, 1, 2 and 4, giving spans from 0..9 down to 4..5. A
    // single line keeps the full breadth, which also avoids a division by zero.
    const int inset = length > 1 ? line * ((breadth - 1) / 2) / (length - 1) : 0;
    return {inset, breadth - 1 - inset};
}

int CGuiParamButtonBuddy::GetWedgeColourIndex() const
{
    // Without a parameter the wedge shows the off colour.
    const CParameter* pParameter = GetParameter();
    return pParameter != nullptr && pParameter->GetValue() > 0.5f ? kOnColour : kOffColour;
}

void CGuiParamButtonBuddy::Paint(wxDC& dc)
{
    PaintBackground(dc);
    const wxColour& colour = GetColorTable()->GetColour(GetWedgeColourIndex());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    // Filled line by line rather than as a polygon: the toolkit's antialiased polygon fill would blur the
    // wedge's edges into the background.
    const wxSize size = GetClientSize();
    const bool down = PointsDown(size);
    const int length = down ? size.y : size.x;
    const int breadth = down ? size.x : size.y;
    for (int line = 0; line < length; ++line)
    {
        const Span span = WedgeSpan(line, length, breadth);
        // Both ends are covered, so the span 4..5 is two pixels.
        const int extent = span.last - span.first + 1;
        if (down)
            dc.DrawRectangle(span.first, line, extent, 1);
        else
            dc.DrawRectangle(line, span.first, 1, extent);
    }
}
