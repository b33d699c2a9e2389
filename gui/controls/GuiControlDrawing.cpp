/*
 * Fills one-pixel runs, draws centred text and looks up palette colours for controls whose
 * environment pointer may be null. The drawing functions leave the pen, brush or text colour they
 * set in the dc, so a caller that needs its own sets them again.
 */
#include "gui/controls/GuiControlDrawing.h"

#include "gui/env/CGuiServices.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

namespace guidraw
{
void VerticalRun(wxDC& dc, const wxColour& colour, int x, int y0, int y1)
{
    // The end is exclusive: y0 = 2 and y1 = 5 fill rows 2, 3 and 4, and an equal or reversed pair
    // draws nothing.
    if (y1 <= y0)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x, y0, 1, y1 - y0);
}

void HorizontalRun(wxDC& dc, const wxColour& colour, int x0, int x1, int y)
{
    if (x1 <= x0)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x0, y, x1 - x0, 1);
}

void CentredSmallText(wxDC& dc, CGuiServices* pEnv, const wxString& text, const wxRect& rectangle,
                      const wxColour& colour)
{
    if (text.empty() || pEnv == nullptr)
        return;
    CGuiFont* font = pEnv->GetFontMgr()->GetFont(CGuiFontMgr::kSmall);
    if (font == nullptr)
        return;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(colour);
    font->DrawText(dc, text, rectangle, 0);
}

wxColour PaletteColour(CGuiServices* pEnv, int index)
{
    if (pEnv == nullptr || pEnv->GetColorTable() == nullptr)
        return *wxBLACK;
    return pEnv->GetColorTable()->GetColour(index);
}
} // namespace guidraw
