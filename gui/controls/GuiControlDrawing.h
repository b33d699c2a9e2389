#pragma once
// Drawing pieces the value controls share: exact pixel runs (filled one-pixel rectangles, since the toolkit's
// Cairo lines antialias their ends) and the controls' centred text in the small font.
//
// GUI thread.

#include <wx/gdicmn.h>

class CGuiServices;
class wxColour;
class wxDC;
class wxString;

namespace guidraw
{
// Pixels x, y0 .. y1 - 1 (a line from (x, y0) to (x, y1) without its end point).
void VerticalRun(wxDC& dc, const wxColour& colour, int x, int y0, int y1);
// Pixels x0 .. x1 - 1, y.
void HorizontalRun(wxDC& dc, const wxColour& colour, int x0, int x1, int y);
// text centred in rectangle, transparent, in the environment's small font.
void CentredSmallText(wxDC& dc, CGuiServices* pEnv, const wxString& text, const wxRect& rectangle,
                      const wxColour& colour);
// The palette colour index of the environment's table (black without environment).
wxColour PaletteColour(CGuiServices* pEnv, int index);
} // namespace guidraw
