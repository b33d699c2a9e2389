#pragma once
// The colours the modulation editors draw with, all derived from palette entries so that they follow the
// user's palette: the surface (entry 4), its outline (16), the darker rulers, the pale grid, the markers
// (entry 7) and the curve and bars, a pale shade of the markers' colour.
//
// GUI thread (reads the editor's colour table).

#include <wx/colour.h>
#include <wx/pen.h>

class CGuiColorTable;
class wxDC;
class wxFont;

struct ModulationPalette
{
    wxColour surface;
    wxColour outline;
    wxColour ruler;
    wxColour grid;
    wxColour displayGrid; // the curve displays' axes, a little paler than the editors' grid
    wxColour marker;
    wxColour curve;

    static ModulationPalette From(const CGuiColorTable& table);
};

// Each channel times f, truncated: the rulers' darker shade of the surface.
wxColour ScaleColour(const wxColour& colour, double f);

// The pens of grid lines: solid on beats, dotted between.
struct GridPens
{
    wxPen solid;
    wxPen dotted;
};
// The grid's pens, with dc made ready to write beat numbers in font in the grid's colour (none: no numbers).
GridPens PrepareGrid(wxDC& dc, const ModulationPalette& palette, const wxFont* font);
