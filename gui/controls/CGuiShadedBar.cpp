/*
 * Paints a bar row by row from shading factors worked out once per size. ComputeFactors stores one
 * factor per row, and Draw moves each row's colour towards white by it, first left of the value,
 * then right of it in the paler shade. The factors must match the height, so a new size goes
 * through SetSize.
 */
#include "gui/controls/CGuiShadedBar.h"

#include "gui/palette/CGuiColorTable.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <algorithm>

CGuiShadedBar::CGuiShadedBar(int width, int height, int style)
    : m_width(width), m_height(height), m_style(style)
{
    ComputeFactors();
}

void CGuiShadedBar::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
    ComputeFactors();
}

void CGuiShadedBar::ComputeFactors()
{
    // The upper half fades from bright (0.8) to 0.4, the lower half rises from the full colour to 0.2 at the
    // bottom; the bottom row itself is a lighter edge.
    const int height = std::max(m_height, 0);
    m_factors.assign(static_cast<std::size_t>(height), 0.0);
    // For height 11, a is 6: rows 0 to 5 fall from 0.8 to 0.4 in steps of 0.08, rows 6 to 9 get 0,
    // 0.05, 0.1 and 0.15, and row 10 ends at 0.35 instead of 0.2.
    const int a = height / 2 + 1;
    for (int j = 0; j < height; ++j)
    {
        double factor = 0.0;
        if (j < a)
            factor = a > 1 ? 0.8 - 0.4 * j / (a - 1) : 0.8;
        else
            factor = height - a - 1 > 0 ? 0.2 * (j - a) / (height - a - 1) : 0.0;
        m_factors[static_cast<std::size_t>(j)] = factor;
    }
    if (height > 0)
        m_factors.back() = 0.35;
}

void CGuiShadedBar::DrawRow(wxDC& dc, const wxColour& colour, int row, int x0, int x1)
{
    if (x1 <= x0)
        return;
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x0, row, x1 - x0, 1);
}

void CGuiShadedBar::Draw(wxDC& dc, const wxColour& colour, int length) const
{
    const int w = m_width;
    const int h = m_height;
    if (w <= 0 || h <= 0)
        return;
    const int l = length < 0 ? w - 1 : std::min(length, w);
    // DrawRow sets only the brush; with a visible pen the rectangles would get an outline in the
    // pen's colour.
    dc.SetPen(*wxTRANSPARENT_PEN);
    const auto isEdgeRow = [h](int row) { return row == 0 || row == h - 1; };
    if (l > 0)
    {
        for (int row = 0; row < h; ++row)
        {
            // The first and last rows leave out the corner pixels: with l = 1 such a row is empty
            // here, and DrawRow skips it.
            const int x0 = isEdgeRow(row) ? 1 : 0;
            const int x1 = isEdgeRow(row) && l == w ? w - 1 : l;
            DrawRow(dc, LightenColour(colour, GetRowFactor(row)), row, x0, x1);
        }
    }
    if (l < w)
    {
        const wxColour pale = LightenColour(colour, kRemainderLightening);
        for (int row = 0; row < h; ++row)
        {
            const int x0 = isEdgeRow(row) ? std::max(l, 1) : l;
            const int x1 = isEdgeRow(row) ? w - 1 : w;
            DrawRow(dc, LightenColour(pale, GetRowFactor(row)), row, x0, x1);
        }
    }
    // The left edge in the bottom row's shade rounds the bar off.
    if (h > 2)
    {
        dc.SetBrush(wxBrush(LightenColour(colour, GetRowFactor(h - 1))));
        dc.DrawRectangle(0, 1, 1, h - 2);
    }
}

int CGuiShadedBar::BarColourIndex(int midiState, bool enabled)
{
    if (!enabled)
        return kColourDisabled;
    if (midiState >= 4)
        return kColourMidi;
    return (midiState & 2) != 0 ? kColourModulated : kColourPlain;
}
