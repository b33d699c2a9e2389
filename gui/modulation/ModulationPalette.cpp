/*
 * Derives the editors' colours from three table entries, so a palette change reaches them once
 * From is called again.
 */
#include "gui/modulation/ModulationPalette.h"

#include "gui/palette/CGuiColorTable.h"

#include <wx/dc.h>

namespace
{
constexpr int kSurfaceEntry = 4;
constexpr int kMarkerEntry = 7;
constexpr int kOutlineEntry = 16;
constexpr double kRulerShade = 0.9;
constexpr double kGridLightening = 0.15;
constexpr double kDisplayGridLightening = 0.2;
constexpr double kCurveLightening = 0.6;

// Truncates: 101 * 0.9 = 90.9 gives 90. Nothing clamps the product, so f must keep it within 0 to
// 255.
unsigned char Scaled(unsigned char channel, double f)
{
    return static_cast<unsigned char>(static_cast<int>(channel * f));
}
} // namespace

wxColour ScaleColour(const wxColour& colour, double f)
{
    return wxColour(Scaled(colour.Red(), f), Scaled(colour.Green(), f), Scaled(colour.Blue(), f));
}

ModulationPalette ModulationPalette::From(const CGuiColorTable& table)
{
    const wxColour& surface = table.GetColour(kSurfaceEntry);
    const wxColour& marker = table.GetColour(kMarkerEntry);
    // The values are matched to the struct's fields by position, so this order must follow the
    // declaration.
    return {surface,
            table.GetColour(kOutlineEntry),
            ScaleColour(surface, kRulerShade),
            LightenColour(surface, kGridLightening),
            LightenColour(surface, kDisplayGridLightening),
            marker,
            LightenColour(marker, kCurveLightening)};
}

GridPens PrepareGrid(wxDC& dc, const ModulationPalette& palette, const wxFont* font)
{
    if (font != nullptr)
    {
        dc.SetFont(*font);
        dc.SetTextForeground(palette.grid);
        // A transparent background lets the beat numbers stand on the ruler without a filled box
        // behind them.
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    }
    return {wxPen(palette.grid, 1, wxPENSTYLE_SOLID), wxPen(palette.grid, 1, wxPENSTYLE_DOT)};
}
