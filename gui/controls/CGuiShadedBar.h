#pragma once
// The bar painter of gauges, option menus and buttons: a horizontal bar whose rows run from a bright top
// through the colour to a pale bottom edge, the part right of the value in a paler shade. Every row is a
// one-pixel filled rectangle, so the colours land exactly (a toolkit line would be antialiased at its ends).
//
// Owned by its control; GUI thread.

#include <wx/colour.h>

#include <vector>

class wxDC;

class CGuiShadedBar
{
public:
    // Palette indices of a bar: by the indicator state (0, 1 plain; 2, 3 modulated; 4, 5 learning or showing
    // a controller), grey for a disabled control.
    static constexpr int kColourPlain = 7;
    static constexpr int kColourModulated = 8;
    static constexpr int kColourMidi = 9;
    static constexpr int kColourDisabled = 6;
    // How far the part beyond the value moves towards white.
    static constexpr double kRemainderLightening = 0.6;

    CGuiShadedBar(int width, int height, int style = 0);

    void SetSize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetStyle() const { return m_style; }
    // Towards white by this factor in row.
    double GetRowFactor(int row) const { return m_factors[static_cast<std::size_t>(row)]; }

    // The bar in colour up to length pixels (negative: full), the rest in the pale shade.
    void Draw(wxDC& dc, const wxColour& colour, int length) const;

    static int BarColourIndex(int midiState, bool enabled);

private:
    void ComputeFactors();
    // Row of the bar from x0 to x1 (exclusive).
    static void DrawRow(wxDC& dc, const wxColour& colour, int row, int x0, int x1);

    int m_width;
    int m_height;
    int m_style;
    std::vector<double> m_factors;
};
